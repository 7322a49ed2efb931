#include "launcher/ServerProcess_windows.h"

#include <vector>

namespace {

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

WindowsServerProcess::WindowsServerProcess(qint64 pid, HANDLE process, HANDLE job)
    : m_pid(pid), m_process(process), m_job(job), m_contained(job != nullptr)
{
    // The process handle is signalled when the program ends; the notifier tells us from the event loop
    // only, so the end is never reported inside the start, and a nested loop that holds back user input
    // still delivers it.
    m_endNotifier.setHandle(m_process);
    connect(&m_endNotifier, &QWinEventNotifier::activated, this, [this] { readEnd(); });
    m_endNotifier.setEnabled(true);
    m_jobCheck.setInterval(JobCheckMs);
    connect(&m_jobCheck, &QTimer::timeout, this, [this] {
        if (!anyDescendantLeft())
            m_jobCheck.stop();
        emit descendantsMayBeGone();
    });
}

WindowsServerProcess::~WindowsServerProcess()
{
    // Stops watching only: nothing ends a job's processes when its last handle closes.
    m_endNotifier.setEnabled(false);
    closeHandle(m_job);
    closeHandle(m_process);
}

void WindowsServerProcess::readEnd()
{
    if (!m_endNotifier.isEnabled() || WaitForSingleObject(m_process, 0) != WAIT_OBJECT_0)
        return;
    // An ended process stays signalled: one report is all.
    m_endNotifier.setEnabled(false);
    DWORD exitCode = 0;
    if (!GetExitCodeProcess(m_process, &exitCode))
        exitCode = 0; // a failed query still ends the watch, reported as 0
    emit ended(static_cast<quint32>(exitCode));
}

void WindowsServerProcess::collect()
{
    m_jobCheck.stop();
    m_endNotifier.setEnabled(false);
    closeHandle(m_job);
}

bool WindowsServerProcess::anyDescendantLeft() const
{
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
    return m_job != nullptr &&
           QueryInformationJobObject(m_job, JobObjectBasicAccountingInformation, &accounting,
                                     sizeof accounting, nullptr) &&
           accounting.ActiveProcesses > 0;
}

// The job holds them already.
void WindowsServerProcess::lookForDescendants(Look) {}

bool WindowsServerProcess::inJob(DWORD processId) const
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
    const bool asked = IsProcessInJob(candidate, m_job, &member);
    CloseHandle(candidate);
    return asked && member;
}

void WindowsServerProcess::askToEnd()
{
    closeTopLevelWindows([this](DWORD processId) { return inJob(processId); });
    m_jobCheck.start();
}

void WindowsServerProcess::kill()
{
    TerminateJobObject(m_job, KilledExitCode);
}

void WindowsServerProcess::waitForEnd(QDeadlineTimer deadline)
{
    WaitForSingleObject(m_process, static_cast<DWORD>(deadline.remainingTime()));
}
