#pragma once

#include "launcher/ServerProcess.h"

#include <QTimer>
#include <QWinEventNotifier>

#include <windows.h>

// What a program that was ended by force reports, as when Task Manager ends a task.
inline constexpr UINT KilledExitCode = 1;

// A started server held by its process handle, which is signalled at its end; contained, with the job
// object that holds whatever it starts.
class WindowsServerProcess : public ServerProcess
{
public:
    // process: the server's handle, job: its job when contained (or null); both owned from now on.
    WindowsServerProcess(qint64 pid, HANDLE process, HANDLE job);
    ~WindowsServerProcess() override;

    qint64 processId() const override { return m_pid; }
    bool contained() const override { return m_contained; }
    void askToEnd() override;
    void kill() override;
    void lookForDescendants(Look look) override;
    bool anyDescendantLeft() const override;
    void waitForEnd(QDeadlineTimer deadline) override;
    void collect() override;

private:
    void readEnd();
    bool inJob(DWORD processId) const;

    qint64 m_pid;
    HANDLE m_process;
    HANDLE m_job; // contained only: the server and whatever it starts
    bool m_contained;
    QWinEventNotifier m_endNotifier;
    QTimer m_jobCheck;
};
