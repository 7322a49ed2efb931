#include "launcher/ServerLauncherWatch.h"

#include <QDeadlineTimer>
#include <QDir>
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

#include <vector>

extern char** environ;

namespace {

int spawn(const QByteArray& path, const std::vector<QByteArray>& arguments, pid_t* pid)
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
    // A group of its own (its id the program's pid), so that stopping it reaches whatever it forks.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    // glibc waits until the exec has happened, so a program that cannot run is reported here.
    const int error = posix_spawn(pid, path.constData(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

// Whether a process other than a zombie belongs to the process group.
bool groupHasRunningMember(qint64 groupId)
{
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isProcess = false;
        entry.toLongLong(&isProcess);
        if (!isProcess)
            continue;
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // After the name in parentheses: state, parent pid, process group.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 2 && fields[2].toLongLong() == groupId && fields[0] != "Z" && fields[0] != "X")
            return true;
    }
    return false;
}

} // namespace

struct ServerLauncher::Watch::System
{
    int pidfd;
    QSocketNotifier notifier;
};

ServerLauncher::Watch::Started ServerLauncher::Watch::start(ServerLauncher* launcher, const QString& program,
                                                            const QStringList& arguments)
{
    std::vector<QByteArray> encoded;
    for (const QString& argument : arguments)
        encoded.push_back(argument.toLocal8Bit());

    pid_t pid = 0;
    if (const int error = spawn(QFile::encodeName(program), encoded, &pid); error != 0)
        return {nullptr, error, QString::fromLocal8Bit(strerror(error))};

    // Debian 12's <sys/pidfd.h> has no C linkage for C++, hence the raw call. The child cannot be
    // reaped by anyone but us before this, so the pid still names it.
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) {
        // A server we cannot watch would run on unnoticed after support is off: do not leave it.
        const int error = errno;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return {nullptr, error, QString::fromLocal8Bit(strerror(error))};
    }
    auto system = std::unique_ptr<System>(new System{pidfd, {pidfd, QSocketNotifier::Read}});
    return {new Watch(launcher, pid, std::move(system)), 0, {}};
}

ServerLauncher::Watch::Watch(ServerLauncher* launcher, qint64 pid, std::unique_ptr<System> system)
    : m_launcher(launcher), m_pid(pid), m_system(std::move(system))
{
    // The notifier fires only when the event loop dispatches, so the end is never reported inside the
    // start, and a nested loop that holds back user input still delivers it.
    connect(&m_system->notifier, &QSocketNotifier::activated, this, [this] { readEnd(); });
    m_grace.setSingleShot(true);
    connect(&m_grace, &QTimer::timeout, this, [this] { graceOver(); });
}

ServerLauncher::Watch::~Watch()
{
    const int pidfd = m_system->pidfd;
    m_system.reset();
    close(pidfd); // stops watching only: the program runs on, and stays unreaped until we exit
}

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

    m_system->notifier.setEnabled(false);
    m_ended = true;
    // A failed wait still ends the watch, reported as 0; a program ended by a signal as 128 + signal,
    // the way a shell reports it.
    quint32 exitCode = 0;
    if (result == 0)
        exitCode = info.si_code == CLD_EXITED ? static_cast<quint32>(info.si_status)
                                              : 128u + static_cast<quint32>(info.si_status);
    m_launcher->watchEnded(this, exitCode);
}

void ServerLauncher::Watch::reap()
{
    if (m_reaped)
        return;
    m_reaped = true;
    m_grace.stop();
    siginfo_t info{};
    while (waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(m_system->pidfd), &info,
                  WEXITED | WNOHANG) != 0 &&
           errno == EINTR) {
    }
}

void ServerLauncher::Watch::endGroup(bool force)
{
    const int signal = force ? SIGKILL : SIGTERM;
    Q_ASSERT(!m_reaped);
    // The program itself through its pidfd, which names no other process whatever happens to its pid,
    // and in case it has left its group.
    if (!m_ended)
        syscall(SYS_pidfd_send_signal, m_system->pidfd, signal, nullptr, 0);
    // There is no pidfd for a group on this kernel generation, so the group goes by its id, which is the
    // program's pid. We alone can collect the program and have not yet: the pid stays allocated, no new
    // process gets it and no new group can take that id, so only members of the group we started are
    // reached (ended members are simply gone from it).
    kill(-static_cast<pid_t>(m_pid), signal);
}

bool ServerLauncher::Watch::stop(int graceMs)
{
    if (m_reaped || stopping())
        return false;
    if (m_ended && !groupHasRunningMember(m_pid))
        return false;
    endGroup(false);
    m_grace.start(graceMs);
    return true;
}

void ServerLauncher::Watch::graceOver()
{
    if (m_reaped)
        return;
    endGroup(true);
    // Unended: its report comes later and collects it then.
    if (m_ended)
        m_launcher->stopFinished(this);
}

void ServerLauncher::Watch::finishStopNow()
{
    if (!stopping() || m_reaped)
        return;
    const QDeadlineTimer deadline(m_grace.remainingTime());
    pollfd end{m_system->pidfd, POLLIN, 0};
    while (!m_ended && !deadline.hasExpired()) {
        const int waited = poll(&end, 1, static_cast<int>(deadline.remainingTime()));
        if (waited > 0 || (waited < 0 && errno != EINTR))
            break;
    }
    m_grace.stop();
    endGroup(true);
}
