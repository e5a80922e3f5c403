#pragma once
// How the program starts: the suite's command line, --demo, --lote, --help.
#include <QString>
#include <QStringList>
#include <thread>

namespace app {

QString textoAyuda();
// The suite's command line of a demo start on the embedded demo database.
QString lineaComandosDemo();
// Fontconfig reading its configuration and scanning the fonts (a fifth of the
// start-up): it needs nothing of Qt, so it can begin before QApplication and
// run beside it and the session. It must end before the first text is
// measured: a second caller meanwhile would load it all again.
class CargaDeFuentes {
public:
    void empezar();
    void esperar();

private:
    std::jthread hilo_;
};

// Runs the program with its arguments (without the program name); returns the
// exit code. fuentes, when given, is waited for before the first window.
int arrancar(const QStringList& argumentos, CargaDeFuentes* fuentes = nullptr);
// "permutal --lote ARCHIVO ...": the changes of a file without any window; returns the exit code.
int arrancarLote(const QStringList& argumentos);
// Whether the arguments ask for the bulk run.
bool esLote(const QStringList& argumentos);

}  // namespace app
