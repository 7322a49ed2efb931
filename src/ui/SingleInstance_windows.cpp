#include "SingleInstance.h"

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QThread>

#include <windows.h>

namespace {

// A start that finds the first start's mark waits this long for it to listen.
constexpr int HandOverWaitMs = 5000;
constexpr int HandOverRetryMs = 50;

QString systemErrorText(DWORD error)
{
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    const QString words = length > 0 ? QString::fromWCharArray(text, static_cast<qsizetype>(length)).trimmed()
                                     : QStringLiteral("error %1").arg(error);
    LocalFree(text);
    return words;
}

} // namespace

SingleInstance::Claim SingleInstance::claim()
{
    if (m_socketPath.isEmpty())
        return refused(m_place.problem);
    // Qt lets a second server listen on a pipe name that is taken, so the pipe cannot tell the first start.
    // A named mutex in the session's namespace can: creating it is atomic, and it goes when its last
    // holder ends, killed or not, so nothing is ever left behind.
    const QString mutexName = QStringLiteral("Local\\") + m_socketPath;
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, reinterpret_cast<const wchar_t*>(mutexName.utf16()));
    if (mutex == nullptr)
        return refused(
            QStringLiteral("cannot create %1: %2").arg(mutexName, systemErrorText(GetLastError())));
    const bool first = GetLastError() != ERROR_ALREADY_EXISTS;
    if (first) {
        m_claimHold = std::shared_ptr<void>(mutex, CloseHandle);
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

void SingleInstance::letRunningInstanceRaise(QLocalSocket& running)
{
    // Windows gives the foreground only to the program the user started last, which is this one: it passes
    // that on to the instance it hands over to, so its window comes to the front instead of only flashing.
    ULONG serverProcess = 0;
    if (GetNamedPipeServerProcessId(reinterpret_cast<HANDLE>(running.socketDescriptor()), &serverProcess))
        AllowSetForegroundWindow(serverProcess);
}
