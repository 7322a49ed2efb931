#include "LocalSocketPath_linux.h"
#include "SingleInstance.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString SocketName = QStringLiteral("telvora.instance");

QString systemError()
{
    return QString::fromLocal8Bit(strerror(errno));
}

// Why folder is not one that only this user can use: a folder itself (a link to one could be turned
// elsewhere), ours, closed to everyone else. Empty when it is.
QString privateFolderProblem(const QString& folder)
{
    struct stat info = {};
    if (lstat(QFile::encodeName(folder).constData(), &info) != 0)
        return QStringLiteral("%1: %2").arg(folder, systemError());
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("%1 is not a folder").arg(folder);
    if (info.st_uid != geteuid())
        return QStringLiteral("%1 belongs to another user").arg(folder);
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return QStringLiteral("%1 is open to other users").arg(folder);
    return {};
}

} // namespace

SingleInstance::Place SingleInstance::placeForUser()
{
    // A folder too deep for a socket's address is passed over like one that is not ours: listening there
    // would fail, and every start would be refused.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString inRuntime = runtime + QLatin1Char('/') + SocketName;
    if (!runtime.isEmpty() && privateFolderProblem(runtime).isEmpty() && fitsLocalSocketAddress(inRuntime))
        return {inRuntime, {}};

    // Named by the user id, so that every start of this user finds the same one. Made here when missing;
    // one that someone else made first, or opened, is not ours to use. Under /tmp when TMPDIR is too deep:
    // that path is short enough whatever the id.
    const QString ownName = QStringLiteral("/telvora-%1").arg(geteuid());
    QString own = QDir::tempPath() + ownName;
    if (!fitsLocalSocketAddress(own + QLatin1Char('/') + SocketName))
        own = QStringLiteral("/tmp") + ownName;
    if (mkdir(QFile::encodeName(own).constData(), S_IRWXU) != 0 && errno != EEXIST)
        return {{}, QStringLiteral("cannot make %1: %2").arg(own, systemError())};
    if (const QString problem = privateFolderProblem(own); !problem.isEmpty())
        return {{}, problem};
    return {own + QLatin1Char('/') + SocketName, {}};
}
