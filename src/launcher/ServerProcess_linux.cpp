#include "launcher/ServerProcess_linux.h"

#include "launcher/OrphanReaper_linux.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

LinuxServerProcess::LinuxServerProcess(qint64 pid, int pidfd, OrphanReaper& reaper, bool contained)
    : m_pid(pid), m_pidfd(pidfd), m_reaper(reaper), m_endNotifier(pidfd, QSocketNotifier::Read)
{
    // The notifier fires only when the event loop dispatches, so the end is never reported inside the
    // start, and a nested loop that holds back user input still delivers it.
    connect(&m_endNotifier, &QSocketNotifier::activated, this, [this] { readEnd(); });
    if (contained)
        m_tree = std::make_unique<ProcessTree>(reaper, pid, pidfd, [this] { emit descendantsMayBeGone(); });
}

LinuxServerProcess::~LinuxServerProcess()
{
    finishGroupSignal();
    m_endNotifier.setEnabled(false);
    m_tree.reset();
    close(m_pidfd); // stops watching only: the program runs on, and stays unreaped until we exit
}

void LinuxServerProcess::readEnd()
{
    siginfo_t info{};
    int result = 0;
    // Not collected yet (WNOWAIT): its pid keeps the group id ours while the report's handler may still
    // stop the group, a child the program forked before it ended.
    do {
        result = waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(m_pidfd), &info,
                        WEXITED | WNOHANG | WNOWAIT);
    } while (result != 0 && errno == EINTR);
    if (result == 0 && info.si_pid == 0)
        return; // not ended after all; keep waiting

    m_endNotifier.setEnabled(false);
    quint32 exitCode = 0;
    if (result == 0)
        exitCode = info.si_code == CLD_EXITED ? static_cast<quint32>(info.si_status)
                                              : 128u + static_cast<quint32>(info.si_status);
    emit ended(exitCode);
}

void LinuxServerProcess::collect()
{
    finishGroupSignal();
    siginfo_t info{};
    while (waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(m_pidfd), &info, WEXITED | WNOHANG) !=
               0 &&
           errno == EINTR) {
    }
    m_reaper.noteCollected(m_pid);
}

void LinuxServerProcess::finishGroupSignal()
{
    if (m_groupSignal.joinable())
        m_groupSignal.join();
}

void LinuxServerProcess::signalProgramAndGroup(int signal)
{
    // The program itself through its pidfd, which names no other process whatever happens to its pid
    // (an ended one ignores it), and in case it has left its group.
    syscall(SYS_pidfd_send_signal, m_pidfd, signal, nullptr, 0);
    // There is no pidfd for a group on this kernel generation, so the group goes by its id, which is the
    // program's pid. We alone can collect the program and have not yet: the pid stays allocated, no new
    // process gets it and no new group can take that id, so only members of the group we started are
    // reached (ended members are simply gone from it). The tree covers those that left the group.
    finishGroupSignal();
    m_groupSignal = std::thread([pid = m_pid, signal] { ::kill(-static_cast<pid_t>(pid), signal); });
}

void LinuxServerProcess::askToEnd()
{
    m_tree->signalAll(SIGTERM);
    signalProgramAndGroup(SIGTERM);
}

void LinuxServerProcess::kill()
{
    signalProgramAndGroup(SIGKILL);
    m_tree->signalAll(SIGKILL);
}

void LinuxServerProcess::lookForDescendants(Look look)
{
    m_tree->refresh();
    if (look == Look::AtOnce)
        m_tree->finishWalk();
}

bool LinuxServerProcess::anyDescendantLeft() const
{
    return m_tree->hasMembers();
}

void LinuxServerProcess::waitForEnd(QDeadlineTimer deadline)
{
    pollfd end{m_pidfd, POLLIN, 0};
    while (!deadline.hasExpired()) {
        const int waited = poll(&end, 1, static_cast<int>(deadline.remainingTime()));
        if (waited > 0 || (waited < 0 && errno != EINTR))
            break;
    }
    m_tree->waitUntilEmpty(deadline);
}
