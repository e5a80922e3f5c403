#include "Arranque.h"
#include "OperadorQt.h"

#include <QApplication>
#include <QTextStream>
#include <fontconfig/fontconfig.h>
#include <thread>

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
    if (lote && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Fontconfig reads its configuration and scans the fonts (a fifth of the
    // start-up) before the window's first text; it needs nothing of Qt, so it
    // does that while QApplication connects to the display. Joined before any
    // text is measured: a second caller meanwhile would load it all again.
    std::jthread fuentes;
    if (!lote) fuentes = std::jthread([] { FcInit(); });
    QApplication aplicacion(argc, argv);
    if (fuentes.joinable()) fuentes.join();
    QCoreApplication::setApplicationName(QStringLiteral("Permutal"));
    if (lote) return app::arrancarLote(aplicacion.arguments().mid(1));
    velmora::instalarOperador(std::make_shared<app::OperadorQt>());
    return app::arrancar(aplicacion.arguments().mid(1));
}
