/*
 * Starts Permutal either as a bulk run with no window or as the window application. Help flags are
 * answered before any application object exists.
 */
#include "Arranque.h"
#include "OperadorQt.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--help") || a == QLatin1String("-h") || a == QLatin1String("/?")) {
            QTextStream(stdout) << app::textoAyuda();
            return 0;
        }
    }
    QStringList argumentos;
    for (int i = 1; i < argc; ++i) argumentos << QString::fromLocal8Bit(argv[i]);
    // The bulk run shows no window and needs no display.
    const bool lote = app::esLote(argumentos);
    // A platform the user set is kept.
    if (lote && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    app::CargaDeFuentes fuentes;
    // Started before QApplication is built and then handed to arrancar.
    if (!lote) fuentes.empezar();
    QApplication aplicacion(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Permutal"));
    // arguments() drops the program name through mid(1).
    if (lote) return app::arrancarLote(aplicacion.arguments().mid(1));
    velmora::instalarOperador(std::make_shared<app::OperadorQt>());
    return app::arrancar(aplicacion.arguments().mid(1), &fuentes);
}
