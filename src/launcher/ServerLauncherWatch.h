#pragma once

#include "launcher/ServerLauncher.h"
#include "launcher/ServerProcess.h"

#include <QObject>
#include <QTimer>

#include <memory>

// One started server and its stop, the same on every platform: its end told to the launcher from the
// event loop, the request to end, the grace time, the kill after it, and the collection once nothing
// more may be signalled. What each step does to the processes is ServerProcess's. Deleting a watch stops
// watching and leaves the program running.
class ServerLauncher::Watch : public QObject
{
public:
    Watch(ServerLauncher* launcher, std::unique_ptr<ServerProcess> process);
    ~Watch() override;

    qint64 processId() const { return m_process->processId(); }
    bool stopping() const { return m_stopAsked && !m_stopDone; }

    // Contained only: asks the program and all its descendants to end and kills them after graceMs;
    // tells the launcher through stopFinished once the program has ended and nothing of it runs.
    // Signals nothing and returns false when asked before, or when the program has ended and left
    // nothing running.
    bool stop(int graceMs);
    // For a launcher going away mid-stop: waits for the program at most for the rest of the grace
    // time, then kills whatever is left at once. Never blocks much longer than the grace time.
    void finishStopNow();
    // Collects the ended program; afterwards nothing is signalled any more.
    void reap();

private:
    void programEnded(quint32 exitCode);
    void graceOver();
    void finishIfDone();

    ServerLauncher* m_launcher;
    std::unique_ptr<ServerProcess> m_process;
    QTimer m_grace;
    bool m_ended = false;
    bool m_reaped = false;
    bool m_stopAsked = false;
    bool m_stopDone = false;
};
