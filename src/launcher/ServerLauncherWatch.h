#pragma once

#include "launcher/ServerLauncher.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <memory>

// One started program and the wait for its end. It tells the launcher of the end from the event loop;
// deleting a watch stops watching and leaves the program running.
//
// Linux: the program leads a process group of its own, whose id is the program's pid. An ended program
// is collected (reaped) only once nothing more may be signalled to its group: until then its pid, and
// with it the group id, cannot pass to any other process, so a signal to the group reaches only
// processes of the group we started.
// Windows: the program runs in a job object of its own, which holds whatever it starts; the process
// and job handles are held until it is collected, so neither can name anything else meanwhile.
class ServerLauncher::Watch : public QObject
{
public:
    struct Started
    {
        Watch* watch = nullptr; // null when the program could not be started
        int errorCode = 0;      // the system's code for why, 0 when it gave none
        QString errorText;
    };

    // Runs program directly, without a shell, with arguments after argv[0] (the program path).
    static Started start(ServerLauncher* launcher, const QString& program, const QStringList& arguments);
    ~Watch() override;

    qint64 processId() const { return m_pid; }
    bool ended() const { return m_ended; }
    bool stopping() const { return m_grace.isActive(); }

    // Asks the program and its group to end (SIGTERM; Windows: WM_CLOSE to their top-level windows) and
    // kills them (SIGKILL; the job terminated) after graceMs. Asks nothing and returns false when already
    // stopping, or when the program has ended and left no running process in its group.
    bool stop(int graceMs);
    // For a launcher going away mid-stop: waits for the program at most for the rest of the grace
    // time, then kills the group at once. Never blocks longer than the grace time.
    void finishStopNow();
    // Collects the ended program; afterwards nothing is signalled any more.
    void reap();

private:
    struct System; // the platform's handles and notifier, defined in its own file
    Watch(ServerLauncher* launcher, qint64 pid, std::unique_ptr<System> system);
    void readEnd();
    void graceOver();
    // Asks the group to end, or (force) kills it.
    void endGroup(bool force);

    ServerLauncher* m_launcher;
    qint64 m_pid;
    std::unique_ptr<System> m_system;
    QTimer m_grace;
    bool m_ended = false;
    bool m_reaped = false;
};
