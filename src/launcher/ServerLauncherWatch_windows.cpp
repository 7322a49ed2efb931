#include "launcher/ServerLauncherWatch.h"

#include "launcher/WindowsCommandLine.h"
#include "platform/WindowsErrorText_windows.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QWinEventNotifier>

#include <windows.h>

#include <vector>

namespace {

// What a program that was ended by force reports, as when Task Manager ends a task.
constexpr UINT KilledExitCode = 1;
// A job signals nothing when its last process ends: while a stop waits for that, the job is asked this often.
constexpr int JobCheckMs = 50;

void closeHandle(HANDLE& handle)
{
    if (handle != nullptr)
        CloseHandle(handle);
    handle = nullptr;
}

// Sends WM_CLOSE to every top-level window whose process the filter accepts: how Windows asks a
// program to end, as closing its window does.
template <typename Accept> void closeTopLevelWindows(Accept accept)
{
    std::vector<HWND> windows;
    EnumWindows(
        [](HWND window, LPARAM found) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    for (const HWND window : windows) {
        DWORD processId = 0;
        GetWindowThreadProcessId(window, &processId);
        if (processId != 0 && accept(processId))
            PostMessageW(window, WM_CLOSE, 0, 0);
    }
}

} // namespace

struct ServerLauncher::Watch::System
{
    HANDLE process = nullptr;
    HANDLE job = nullptr; // contained only: the server and whatever it starts
    QWinEventNotifier notifier;
    QTimer jobCheck;

    ~System()
    {
        // Stops watching only: nothing ends a job's processes when its last handle closes.
        notifier.setEnabled(false);
        closeHandle(job);
        closeHandle(process);
    }

    bool jobHasProcesses() const
    {
        JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
        return job != nullptr &&
               QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting,
                                         sizeof accounting, nullptr) &&
               accounting.ActiveProcesses > 0;
    }

    bool inJob(DWORD processId) const
    {
        // The id alone could have passed to another process since the window was listed: the job
        // decides, on a handle that pins the process. (Wine answers the job question only with the full
        // query right; Windows takes the limited one as well.)
        HANDLE candidate = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processId);
        if (candidate == nullptr)
            candidate = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
        if (candidate == nullptr)
            return false;
        BOOL member = FALSE;
        const bool asked = IsProcessInJob(candidate, job, &member);
        CloseHandle(candidate);
        return asked && member;
    }

    void askToEnd() const
    {
        closeTopLevelWindows([this](DWORD processId) { return inJob(processId); });
    }

    void kill() const { TerminateJobObject(job, KilledExitCode); }
};

ServerLauncher::Watch::Started ServerLauncher::Watch::start(ServerLauncher* launcher, const QString& program,
                                                            const QStringList& arguments,
                                                            Containment containment)
{
    const QString path = QDir::toNativeSeparators(program);
    // The full path both as the program to run and as the command line's first word, so the system never
    // searches the current folder or the search path for it. The arguments are quoted so that the program
    // splits them back into exactly these.
    const QString commandLine = windowsCommandLine(path, arguments);
    std::vector<wchar_t> commandLineBuffer(static_cast<std::size_t>(commandLine.size()) + 1, L'\0');
    commandLine.toWCharArray(commandLineBuffer.data());

    const bool contained = containment == Containment::Contained;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION created{};
    // No handle of ours is inherited: the server outlives us and must not keep our sockets or files open.
    // Contained, it starts suspended, so that it cannot start anything before it belongs to its job.
    const DWORD flags = NORMAL_PRIORITY_CLASS | (contained ? CREATE_SUSPENDED : 0);
    if (!CreateProcessW(reinterpret_cast<const wchar_t*>(path.utf16()), commandLineBuffer.data(), nullptr,
                        nullptr, FALSE, flags, nullptr, nullptr, &startup, &created)) {
        const DWORD error = GetLastError();
        return {nullptr, static_cast<int>(error), windowsErrorText(error)};
    }

    HANDLE job = nullptr;
    if (contained) {
        job = CreateJobObjectW(nullptr, nullptr);
        if (job == nullptr || !AssignProcessToJobObject(job, created.hProcess)) {
            // A server we could not stop would run on after support is off: do not leave it.
            const DWORD error = GetLastError();
            TerminateProcess(created.hProcess, KilledExitCode);
            closeHandle(job);
            CloseHandle(created.hThread);
            CloseHandle(created.hProcess);
            return {nullptr, static_cast<int>(error), windowsErrorText(error)};
        }
        ResumeThread(created.hThread);
    }
    CloseHandle(created.hThread);

    auto system = std::make_unique<System>();
    system->process = created.hProcess;
    system->job = job;
    return {new Watch(launcher, static_cast<qint64>(created.dwProcessId), std::move(system)), 0, {}};
}

ServerLauncher::Watch::Watch(ServerLauncher* launcher, qint64 pid, std::unique_ptr<System> system)
    : m_launcher(launcher), m_pid(pid), m_system(std::move(system))
{
    // The process handle is signalled when the program ends; the notifier tells us from the event loop
    // only, so the end is never reported inside the start, and a nested loop that holds back user input
    // still delivers it.
    m_system->notifier.setHandle(m_system->process);
    connect(&m_system->notifier, &QWinEventNotifier::activated, this, [this] { readEnd(); });
    m_system->notifier.setEnabled(true);
    m_system->jobCheck.setInterval(JobCheckMs);
    connect(&m_system->jobCheck, &QTimer::timeout, this, [this] { finishIfDone(); });
    m_grace.setSingleShot(true);
    // A coarse timer may fire up to 5 % early: the grace time is a promise to the server.
    m_grace.setTimerType(Qt::PreciseTimer);
    connect(&m_grace, &QTimer::timeout, this, [this] { graceOver(); });
}

ServerLauncher::Watch::~Watch() = default;

void ServerLauncher::Watch::readEnd()
{
    if (m_ended || WaitForSingleObject(m_system->process, 0) != WAIT_OBJECT_0)
        return;
    // An ended process stays signalled: one report is all.
    m_system->notifier.setEnabled(false);
    m_ended = true;
    DWORD exitCode = 0;
    if (!GetExitCodeProcess(m_system->process, &exitCode))
        exitCode = 0; // a failed query still ends the watch, reported as 0
    m_launcher->watchEnded(this, static_cast<quint32>(exitCode));
    finishIfDone();
}

void ServerLauncher::Watch::reap()
{
    if (m_reaped)
        return;
    m_reaped = true;
    m_grace.stop();
    m_system->jobCheck.stop();
    m_system->notifier.setEnabled(false);
    closeHandle(m_system->job);
}

bool ServerLauncher::Watch::stop(int graceMs)
{
    if (m_system->job == nullptr || m_reaped || m_stopAsked)
        return false;
    if (m_ended && !m_system->jobHasProcesses())
        return false;
    m_stopAsked = true;
    m_system->askToEnd();
    m_grace.start(graceMs);
    m_system->jobCheck.start();
    return true;
}

void ServerLauncher::Watch::graceOver()
{
    if (m_reaped || !stopping())
        return;
    m_system->kill();
    finishIfDone();
}

void ServerLauncher::Watch::finishIfDone()
{
    if (!stopping() || !m_ended || m_system->jobHasProcesses())
        return;
    m_grace.stop();
    m_system->jobCheck.stop();
    m_stopDone = true;
    m_launcher->stopFinished(this);
}

void ServerLauncher::Watch::finishStopNow()
{
    if (!stopping())
        return;
    const QDeadlineTimer deadline(m_grace.isActive() ? m_grace.remainingTime() : 0);
    if (!m_ended)
        WaitForSingleObject(m_system->process, static_cast<DWORD>(deadline.remainingTime()));
    m_grace.stop();
    m_system->jobCheck.stop();
    if (!m_reaped)
        m_system->kill();
    m_stopDone = true;
}
