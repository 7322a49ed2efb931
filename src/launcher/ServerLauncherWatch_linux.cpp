#include "launcher/ServerLauncherWatch.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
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
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // glibc waits until the exec has happened, so a program that cannot run is reported here.
    const int error = posix_spawn(pid, path.constData(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

} // namespace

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
    return {new Watch(launcher, pid, pidfd), 0, {}};
}

ServerLauncher::Watch::Watch(ServerLauncher* launcher, qint64 pid, int pidfd)
    : m_launcher(launcher), m_pid(pid), m_pidfd(pidfd),
      m_notifier(new QSocketNotifier(pidfd, QSocketNotifier::Read))
{
    // The notifier fires only when the event loop dispatches, so the end is never reported inside the
    // start, and a nested loop that holds back user input still delivers it.
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { readEnd(); });
}

ServerLauncher::Watch::~Watch()
{
    delete m_notifier;
    close(m_pidfd); // stops watching only: the program runs on, and stays unreaped until we exit
}

void ServerLauncher::Watch::readEnd()
{
    siginfo_t info{};
    int result = 0;
    do {
        result = waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(m_pidfd), &info, WEXITED | WNOHANG);
    } while (result != 0 && errno == EINTR);
    if (result == 0 && info.si_pid == 0)
        return; // not ended after all; keep waiting

    m_notifier->setEnabled(false);
    // A failed wait still ends the watch, reported as 0; a program ended by a signal as 128 + signal,
    // the way a shell reports it.
    quint32 exitCode = 0;
    if (result == 0)
        exitCode = info.si_code == CLD_EXITED ? static_cast<quint32>(info.si_status)
                                              : 128u + static_cast<quint32>(info.si_status);
    m_launcher->watchEnded(this, exitCode);
}
