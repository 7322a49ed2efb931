#include "SingleInstance.h"

#include <QFile>
#include <QLockFile>
#include <QStandardPaths>

namespace {

constexpr int LockWaitMs = 5000;

} // namespace

QString SingleInstance::socketPathForUser()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
           QStringLiteral("/telvora.instance");
}

SingleInstance::Claim SingleInstance::claim()
{
    // The usual start: no socket there yet. Binding fails when the socket file exists, so of two starts at
    // once only one gets past this; the check costs no more than the bind.
    if (listen())
        return Claim::First;
    if (m_server.serverError() != QAbstractSocket::AddressInUseError)
        return unguarded(m_server.errorString());
    if (const std::optional<Claim> handedOver = handOver())
        return *handedOver;

    // Nobody answers on the socket that is there: an instance that was killed left it. Two starts that both
    // found it must not both remove it and listen, so that is done under a lock (one held by a process that
    // no longer exists is taken over at once), asking again once we hold it.
    QLockFile lock(m_socketPath + QStringLiteral(".lock"));
    if (!lock.tryLock(LockWaitMs))
        return unguarded(QStringLiteral("cannot lock %1.lock").arg(m_socketPath));
    if (const std::optional<Claim> handedOver = handOver())
        return *handedOver;
    QLocalServer::removeServer(m_socketPath);
    if (listen())
        return Claim::First;
    // A start that came in after the removal listens now.
    if (m_server.serverError() == QAbstractSocket::AddressInUseError) {
        if (const std::optional<Claim> handedOver = handOver())
            return *handedOver;
    }
    return unguarded(m_server.errorString());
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

void SingleInstance::letRunningInstanceRaise(QLocalSocket&) {}
