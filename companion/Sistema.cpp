/*
 * Answers three questions about the machine and its session: the host name from Qt, the login name
 * from USER or LOGNAME and otherwise from the password database, and the temporary folder passed
 * through CompletaRuta so it ends in a slash.
 */
#include "companion/Velmora2.h"

#include <QDir>
#include <QSysInfo>

#include <cerrno>
#include <pwd.h>
#include <vector>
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
    std::vector<char> buffer(4096);
    int r = 0;
    // On ERANGE the buffer doubles from 4096 bytes up to 1 MiB; if that is still too small the
    // loop stops with r still ERANGE, and the next line returns an empty name.
    while ((r = getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &hallado)) == ERANGE && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (r == 0 && hallado && hallado->pw_name) return QString::fromLocal8Bit(hallado->pw_name);
    return QString();
}

QString CarpetaTemporal()
{
    return CompletaRuta(QDir::tempPath());
}

}  // namespace velmora
