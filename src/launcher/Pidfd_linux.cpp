#include "launcher/Pidfd_linux.h"

#include "launcher/ProcFs_linux.h"

#include <cerrno>
#include <optional>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

int openPidfd(qint64 pid)
{
    return static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
}

bool hasEnded(int pidfd)
{
    // Even a look that does not wait is cut short by a signal (SIGCHLD comes in bursts while a stop runs):
    // that says nothing of the process, and taking it for an end would let a process of ours that is not a
    // server's slip out of our hold and into a server's tree.
    pollfd end{pidfd, POLLIN, 0};
    int ready = 0;
    do {
        ready = poll(&end, 1, 0);
    } while (ready < 0 && errno == EINTR);
    return ready != 0;
}

void sendSignal(int pidfd, int signal)
{
    syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0);
}

void collect(int pidfd)
{
    siginfo_t info{};
    while (waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pidfd), &info, WEXITED | WNOHANG) != 0 &&
           errno == EINTR) {
    }
}

int holdChild(qint64 pid, qint64 parent, int parentPidfd)
{
    const int pidfd = openPidfd(pid);
    if (pidfd < 0)
        return -1;
    if (parent == getpid()) {
        // Our own child needs no look at /proc, which is slow with thousands of processes: the wait
        // tells whether the pidfd names a child of ours that still runs (and collects nothing).
        siginfo_t info{};
        int result = 0;
        do {
            result = waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pidfd), &info,
                            WEXITED | WNOHANG | WNOWAIT);
        } while (result != 0 && errno == EINTR);
        if (result == 0 && info.si_pid == 0)
            return pidfd;
        close(pidfd);
        return -1;
    }
    const std::optional<ProcessStat> stat = readProcessStat(pid);
    if (!stat || stat->parent != parent || stat->state == 'Z' || hasEnded(pidfd) ||
        (parentPidfd >= 0 && hasEnded(parentPidfd))) {
        close(pidfd);
        return -1;
    }
    return pidfd;
}
