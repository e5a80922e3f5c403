// The yardstick of the start-up: a bare Qt window of the main window's size
// with one line of text (so the fonts load, as for any window that shows
// words), ended after its first frame as `permutal --medir-arranque` is.
//   perf stat -r 30 build-bench/bench/ventana_vacia
//   perf stat -r 30 build-bench/app/permutal --demo --medir-arranque
#include "app/PrimerCuadro.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication aplicacion(argc, argv);
    QLabel ventana(QStringLiteral("Cambia Proveedor de una Orden de Compra"));
    ventana.resize(420, 200);
    app::salirTrasPrimerCuadro(&ventana);
    ventana.show();
    return QApplication::exec();
}
