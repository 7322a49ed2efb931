#include "SingleInstance.h"

#include "platform/WindowsErrorText_windows.h"

#include <QDeadlineTimer>
#include <QThread>

#include <windows.h>

namespace {

// A start that finds the first start's mark waits this long for it to listen.
constexpr int HandOverWaitMs = 5000;
constexpr int HandOverRetryMs = 50;

} // namespace

// The named mutex that marks the first start, held for its life; it goes with the process, killed or not.
struct SingleInstance::System
{
    HANDLE firstStartMark;

    explicit System(HANDLE mutex) : firstStartMark(mutex) {}
    ~System() { CloseHandle(firstStartMark); }
    Q_DISABLE_COPY_MOVE(System)
};

SingleInstance::Claim SingleInstance::claim()
{
    if (m_socketPath.isEmpty())
        return refused(m_place.problem);
    // Qt lets a second server listen on a pipe name that is taken, so the pipe cannot tell the first start.
    // A named mutex in the session's namespace can: creating it is atomic, and it goes when its last
    // holder ends, killed or not, so nothing is ever left behind.
    const QString mutexName = QStringLiteral("Local\\") + m_socketPath;
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, reinterpret_cast<const wchar_t*>(mutexName.utf16()));
    if (mutex == nullptr) {
        const DWORD error = GetLastError();
        return refused(QStringLiteral("cannot create %1: %2")
                           .arg(mutexName, windowsErrorText(error, QStringLiteral("error %1").arg(error))));
    }
    const bool first = GetLastError() != ERROR_ALREADY_EXISTS;
    if (first) {
        m_system = std::make_shared<System>(mutex);
        return listen() ? Claim::First : cannotListen();
    }
    CloseHandle(mutex);

    // The first start listens a moment after it made the mutex.
    const QDeadlineTimer deadline(HandOverWaitMs);
    for (;;) {
        if (const std::optional<Claim> handedOver = handOver())
            return *handedOver;
        if (deadline.hasExpired())
            return Claim::NoAnswer;
        QThread::msleep(HandOverRetryMs);
    }
}

bool SingleInstance::listen()
{
    // The pipe's access list names this user alone: no other account, not even in the same session, can
    // connect.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    return m_server.listen(m_socketPath);
}
