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
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && privateFolderProblem(runtime).isEmpty())
        return {runtime + QLatin1Char('/') + SocketName, {}};

    // Named by the user id, so that every start of this user finds the same one. Made here when missing;
    // one that someone else made first, or opened, is not ours to use.
    const QString own = QDir::tempPath() + QStringLiteral("/telvora-%1").arg(geteuid());
    if (mkdir(QFile::encodeName(own).constData(), S_IRWXU) != 0 && errno != EEXIST)
        return {{}, QStringLiteral("cannot make %1: %2").arg(own, systemError())};
    if (const QString problem = privateFolderProblem(own); !problem.isEmpty())
        return {{}, problem};
    return {own + QLatin1Char('/') + SocketName, {}};
}
