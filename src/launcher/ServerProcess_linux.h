#pragma once

#include "launcher/ProcessTree_linux.h"
#include "launcher/ServerProcess.h"

#include <QSocketNotifier>

#include <memory>
#include <thread>

class OrphanReaper;

// A started server held by a pidfd, whose readability tells of its end; contained, with the ProcessTree
// of what descends from it, and signalled with its group.
class LinuxServerProcess : public ServerProcess
{
public:
    // pidfd: names pid, owned from now on. reaper: told when the program is collected, and it holds the
    // tree of a contained one.
    LinuxServerProcess(qint64 pid, int pidfd, OrphanReaper& reaper, bool contained);
    ~LinuxServerProcess() override;

    qint64 processId() const override { return m_pid; }
    bool contained() const override { return m_tree != nullptr; }
    void askToEnd() override;
    void kill() override;
    void lookForDescendants(Look look) override;
    bool anyDescendantLeft() const override;
    void waitForEnd(QDeadlineTimer deadline) override;
    void collect() override;

private:
    void readEnd();
    void signalProgramAndGroup(int signal);
    void finishGroupSignal();

    qint64 m_pid;
    int m_pidfd;
    OrphanReaper& m_reaper;
    QSocketNotifier m_endNotifier;
    std::unique_ptr<ProcessTree> m_tree; // contained only
    // A group of thousands takes the kernel a while to signal: that runs beside the event loop, and is
    // over before the program is collected, while the group's id is still surely ours.
    std::thread m_groupSignal;
};
