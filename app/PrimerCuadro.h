#pragma once
// For measuring the start-up only: the program ends as soon as a window has
// drawn its first frame.
class QWidget;

namespace app {

// Ends the application's event loop right after w's first paint is done,
// writing "primer cuadro: <microseconds since the epoch>" to stderr.
void salirTrasPrimerCuadro(QWidget* w);

}  // namespace app
