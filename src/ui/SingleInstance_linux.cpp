#include "LocalSocketPath_linux.h"
#include "SingleInstance.h"

#include <QFile>
#include <QLockFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int LockWaitMs = 5000;

// Why what stands at path may not be removed as a socket that a killed Telvora of this user left: only
// such a socket is ours; a file, a FIFO, a folder or a link is someone's and stays. Empty when it may, or
// when nothing is there any more.
QString notOurSocket(const QString& path)
{
    struct stat info = {};
    if (lstat(QFile::encodeName(path).constData(), &info) != 0)
        return errno == ENOENT ? QString()
                               : QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(strerror(errno)));
    if (!S_ISSOCK(info.st_mode))
        return QStringLiteral("%1 is taken by something other than Telvora's socket").arg(path);
    if (info.st_uid != geteuid())
        return QStringLiteral("%1 is a socket of another user").arg(path);
    return {};
}

} // namespace

SingleInstance::Claim SingleInstance::claim()
{
    // Without a guard two windows could file two requests; better no window and a clear reason.
    if (m_socketPath.isEmpty())
        return refused(m_place.problem);
    if (!fitsLocalSocketAddress(m_socketPath))
        return refused(QStringLiteral("%1 is too long for a local socket").arg(m_socketPath));
    // The usual start: no socket there yet. Binding fails when the socket file exists, so of two starts at
    // once only one gets past this; the check costs no more than the bind.
    if (listen())
        return Claim::First;
    if (m_server.serverError() != QAbstractSocket::AddressInUseError)
        return cannotListen();
    if (const std::optional<Claim> handedOver = handOver())
        return *handedOver;

    // Nobody answers on the socket that is there: an instance that was killed left it. Two starts that both
    // found it must not both remove it and listen, so that is done under a lock (one held by a process that
    // no longer exists is taken over at once), asking again once we hold it.
    QLockFile lock(m_socketPath + QStringLiteral(".lock"));
    if (!lock.tryLock(LockWaitMs))
        return refused(QStringLiteral("cannot lock %1.lock").arg(m_socketPath));
    if (const std::optional<Claim> handedOver = handOver())
        return *handedOver;
    if (const QString problem = notOurSocket(m_socketPath); !problem.isEmpty())
        return refused(problem);
    QLocalServer::removeServer(m_socketPath);
    if (listen())
        return Claim::First;
    // A start that came in after the removal listens now.
    if (m_server.serverError() == QAbstractSocket::AddressInUseError) {
        if (const std::optional<Claim> handedOver = handOver())
            return *handedOver;
        return refused(QStringLiteral("%1 was taken again, and nobody answers there").arg(m_socketPath));
    }
    return cannotListen();
}

bool SingleInstance::listen()
{
    // Without socket options Qt binds at the path itself, which is what makes the first check atomic. The
    // runtime folder is the user's own; the socket is made so as well.
    if (!m_server.listen(m_socketPath))
        return false;
    QFile::setPermissions(m_socketPath, QFile::ReadOwner | QFile::WriteOwner);
    return true;
}
