#pragma once
// How the program starts: the suite's command line, --demo, --lote, --help.
#include <QString>
#include <QStringList>

namespace app {

QString textoAyuda();
// The suite's command line of a demo start on the embedded demo database.
QString lineaComandosDemo();
// Runs the program with its arguments (without the program name); returns the exit code.
int arrancar(const QStringList& argumentos);
// "permutal --lote ARCHIVO ...": the changes of a file without any window; returns the exit code.
int arrancarLote(const QStringList& argumentos);
// Whether the arguments ask for the bulk run.
bool esLote(const QStringList& argumentos);

}  // namespace app
