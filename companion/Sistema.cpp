#include "companion/Velmora2.h"

#include <QDir>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

namespace velmora {

QString NombreEquipo()
{
    return QSysInfo::machineHostName();
}

QString UsuarioEquipo()
{
    for (const char* var : {"USER", "LOGNAME"}) {
        const QString v = qEnvironmentVariable(var).trimmed();
        if (!v.isEmpty()) return v;
    }
    // The reentrant form: the session asks from its own thread while the window is built.
    passwd pw{};
    passwd* hallado = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &pw, buffer, sizeof buffer, &hallado) == 0 && hallado && hallado->pw_name)
        return QString::fromLocal8Bit(hallado->pw_name);
    return QString();
}

QString CarpetaTemporal()
{
    return CompletaRuta(QDir::tempPath());
}

}  // namespace velmora
