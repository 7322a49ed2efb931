#include "launcher/ServerLauncherWatch.h"

#include "launcher/ProcessTree_linux.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#include <vector>

extern char** environ;

namespace {

// How long a launcher going away waits, after the grace time, for what it killed to be gone.
constexpr int KillSettleMs = 1000;

int spawn(const QByteArray& path, const std::vector<QByteArray>& arguments, bool ownGroup, pid_t* pid)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.constData()));
    for (const QByteArray& argument : arguments)
        argv.push_back(const_cast<char*>(argument.constData()));
    argv.push_back(nullptr);

    // Only the standard streams go with it: the server outlives us and must not keep our sockets,
    // files or pipes open.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    // Signals start as a fresh program expects them, whatever we block or ignore.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    // A group of its own (its id the program's pid), so that a stop reaches whatever it forks at once.
    // Otherwise it stays in ours, as it always has: a terminal's Ctrl+C reaches it with us.
    if (ownGroup) {
        posix_spawnattr_setpgroup(&attributes, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&attributes, flags);

    // glibc waits until the exec has happened, so a program that cannot run is reported here.
    const int error = posix_spawn(pid, path.constData(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

} // namespace

struct ServerLauncher::Watch::System
{
    int pidfd;
    std::unique_ptr<QSocketNotifier> notifier;
    std::unique_ptr<ProcessTree> tree; // contained only

    // A group of thousands takes the kernel a while to signal: that runs beside the event loop, and is
    // over before the program is collected, while the group's id is still surely ours.
    std::thread groupSignal;

    ~System()
    {
        finishGroupSignal();
        notifier.reset();
        tree.reset();
        close(pidfd); // stops watching only: the program runs on, and stays unreaped until we exit
    }

    void signalProgramAndGroup(int signal, qint64 pid, bool ended);
    void finishGroupSignal()
    {
        if (groupSignal.joinable())
            groupSignal.join();
    }
};

ServerLauncher::Watch::Started ServerLauncher::Watch::start(ServerLauncher* launcher, const QString& program,
                                                            const QStringList& arguments,
                                                            Containment containment)
{
    std::vector<QByteArray> encoded;
    for (const QString& argument : arguments)
        encoded.push_back(argument.toLocal8Bit());

    const bool contained = containment == Containment::Contained;
    // Before the server exists, so that nothing it starts can leave our reach while it starts up.
    if (contained)
        ProcessTree::adoptOrphans();

    pid_t pid = 0;
    if (const int error = spawn(QFile::encodeName(program), encoded, contained, &pid); error != 0)
        return {nullptr, error, QString::fromLocal8Bit(strerror(error))};
    ProcessTree::noteStarted(pid, contained);

    // Debian 12's <sys/pidfd.h> has no C linkage for C++, hence the raw call. The child cannot be
    // reaped by anyone but us before this, so the pid still names it.
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) {
        // A server we cannot watch would run on unnoticed after support is off: do not leave it.
        const int error = errno;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        ProcessTree::noteCollected(pid);
        return {nullptr, error, QString::fromLocal8Bit(strerror(error))};
    }
    auto system = std::unique_ptr<System>(new System{pidfd, {}, {}, {}});
    Watch* watch = new Watch(launcher, pid, std::move(system));
    if (containment == Containment::Contained)
        watch->m_system->tree = std::make_unique<ProcessTree>(pid, pidfd, [watch] { watch->finishIfDone(); });
    return {watch, 0, {}};
}

ServerLauncher::Watch::Watch(ServerLauncher* launcher, qint64 pid, std::unique_ptr<System> system)
    : m_launcher(launcher), m_pid(pid), m_system(std::move(system))
{
    // The notifier fires only when the event loop dispatches, so the end is never reported inside the
    // start, and a nested loop that holds back user input still delivers it.
    m_system->notifier = std::make_unique<QSocketNotifier>(m_system->pidfd, QSocketNotifier::Read);
    connect(m_system->notifier.get(), &QSocketNotifier::activated, this, [this] { readEnd(); });
    m_grace.setSingleShot(true);
    // A coarse timer may fire up to 5 % early: the grace time is a promise to the server.
    m_grace.setTimerType(Qt::PreciseTimer);
    connect(&m_grace, &QTimer::timeout, this, [this] { graceOver(); });
}

ServerLauncher::Watch::~Watch() = default;

void ServerLauncher::Watch::readEnd()
{
    siginfo_t info{};
    int result = 0;
    // Not collected yet (WNOWAIT): its pid keeps the group id ours while the report's handler may still
    // stop the group, a child the program forked before it ended.
    do {
        result = waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(m_system->pidfd), &info,
                        WEXITED | WNOHANG | WNOWAIT);
    } while (result != 0 && errno == EINTR);
    if (result == 0 && info.si_pid == 0)
        return; // not ended after all; keep waiting

    m_system->notifier->setEnabled(false);
    m_ended = true;
    // A failed wait still ends the watch, reported as 0; a program ended by a signal as 128 + signal,
    // the way a shell reports it.
    quint32 exitCode = 0;
    if (result == 0)
        exitCode = info.si_code == CLD_EXITED ? static_cast<quint32>(info.si_status)
                                              : 128u + static_cast<quint32>(info.si_status);
    m_launcher->watchEnded(this, exitCode);
    if (!stopping())
        return;
    // Its children have just been re-parented to us; they belong to the stop.
    m_system->tree->refresh();
    finishIfDone();
}

void ServerLauncher::Watch::reap()
{
    if (m_reaped)
        return;
    m_reaped = true;
    m_grace.stop();
    m_system->finishGroupSignal();
    siginfo_t info{};
    while (waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(m_system->pidfd), &info,
                  WEXITED | WNOHANG) != 0 &&
           errno == EINTR) {
    }
    ProcessTree::noteCollected(m_pid);
}

void ServerLauncher::Watch::System::signalProgramAndGroup(int signal, qint64 pid, bool ended)
{
    // The program itself through its pidfd, which names no other process whatever happens to its pid,
    // and in case it has left its group.
    if (!ended)
        syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0);
    // There is no pidfd for a group on this kernel generation, so the group goes by its id, which is the
    // program's pid. We alone can collect the program and have not yet: the pid stays allocated, no new
    // process gets it and no new group can take that id, so only members of the group we started are
    // reached (ended members are simply gone from it). The tree covers those that left the group.
    finishGroupSignal();
    groupSignal = std::thread([pid, signal] { kill(-static_cast<pid_t>(pid), signal); });
}

bool ServerLauncher::Watch::stop(int graceMs)
{
    if (!m_system->tree || m_reaped || m_stopAsked)
        return false;
    if (m_ended) {
        m_system->tree->refresh();
        m_system->tree->finishWalk();
        if (!m_system->tree->hasMembers())
            return false;
    }
    m_stopAsked = true;
    m_system->tree->signalAll(SIGTERM);
    m_system->signalProgramAndGroup(SIGTERM, m_pid, m_ended);
    m_grace.start(graceMs);
    return true;
}

void ServerLauncher::Watch::graceOver()
{
    if (m_reaped || !stopping())
        return;
    m_system->signalProgramAndGroup(SIGKILL, m_pid, m_ended);
    m_system->tree->signalAll(SIGKILL);
    finishIfDone();
}

void ServerLauncher::Watch::finishIfDone()
{
    if (!stopping() || !m_ended || m_system->tree->hasMembers())
        return;
    m_grace.stop();
    m_stopDone = true;
    m_launcher->stopFinished(this);
}

void ServerLauncher::Watch::finishStopNow()
{
    if (!stopping())
        return;
    const QDeadlineTimer deadline(m_grace.isActive() ? m_grace.remainingTime() : 0);
    pollfd end{m_system->pidfd, POLLIN, 0};
    while (!m_ended && !deadline.hasExpired()) {
        const int waited = poll(&end, 1, static_cast<int>(deadline.remainingTime()));
        if (waited > 0 || (waited < 0 && errno != EINTR))
            break;
    }
    // What it started has the same time to end as it had.
    m_system->tree->waitUntilEmpty(deadline);
    m_grace.stop();
    if (!m_reaped)
        m_system->signalProgramAndGroup(SIGKILL, m_pid, m_ended);
    // SIGKILL ends a process at once; what their ends re-parent to us is found and killed in turn.
    m_system->tree->killAll(QDeadlineTimer(KillSettleMs));
    m_stopDone = true;
}
