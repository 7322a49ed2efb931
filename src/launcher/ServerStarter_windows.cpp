#include "launcher/ServerStarter.h"

#include "launcher/ServerProcess_windows.h"
#include "launcher/WindowsCommandLine.h"
#include "platform/WindowsErrorText_windows.h"

#include <QDir>

#include <windows.h>

#include <vector>

namespace {

// Creates servers; each contained one gets a job of its own, so there is nothing to keep between them.
class WindowsServerStarter : public ServerStarter
{
public:
    Started start(const QString& program, const QStringList& arguments,
                  ServerLauncher::Containment containment) override;
};

ServerStarter::Started WindowsServerStarter::start(const QString& program, const QStringList& arguments,
                                                   ServerLauncher::Containment containment)
{
    const QString path = QDir::toNativeSeparators(program);
    // The full path both as the program to run and as the command line's first word, so the system never
    // searches the current folder or the search path for it. The arguments are quoted so that the program
    // splits them back into exactly these.
    const QString commandLine = windowsCommandLine(path, arguments);
    std::vector<wchar_t> commandLineBuffer(static_cast<std::size_t>(commandLine.size()) + 1, L'\0');
    commandLine.toWCharArray(commandLineBuffer.data());

    const bool contained = containment == ServerLauncher::Containment::Contained;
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
            if (job != nullptr)
                CloseHandle(job);
            CloseHandle(created.hThread);
            CloseHandle(created.hProcess);
            return {nullptr, static_cast<int>(error), windowsErrorText(error)};
        }
        ResumeThread(created.hThread);
    }
    CloseHandle(created.hThread);
    return {std::make_unique<WindowsServerProcess>(static_cast<qint64>(created.dwProcessId), created.hProcess,
                                                   job),
            0,
            {}};
}

} // namespace

std::unique_ptr<ServerStarter> ServerStarter::create()
{
    return std::make_unique<WindowsServerStarter>();
}
