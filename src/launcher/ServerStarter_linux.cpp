#include "launcher/ServerStarter.h"

#include "launcher/OrphanReaper_linux.h"
#include "launcher/ServerProcess_linux.h"

#include <QFile>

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

// Spawns servers and holds the program's one OrphanReaper for them.
class LinuxServerStarter : public ServerStarter
{
public:
    Started start(const QString& program, const QStringList& arguments,
                  ServerLauncher::Containment containment) override;

private:
    OrphanReaper m_reaper;
};

ServerStarter::Started LinuxServerStarter::start(const QString& program, const QStringList& arguments,
                                                 ServerLauncher::Containment containment)
{
    std::vector<QByteArray> encoded;
    for (const QString& argument : arguments)
        encoded.push_back(argument.toLocal8Bit());

    const bool contained = containment == ServerLauncher::Containment::Contained;
    // Before the server exists, so that nothing it starts can leave our reach while it starts up.
    if (contained)
        m_reaper.adoptOrphans();

    pid_t pid = 0;
    if (const int error = spawn(QFile::encodeName(program), encoded, contained, &pid); error != 0)
        return {nullptr, error, QString::fromLocal8Bit(strerror(error))};
    m_reaper.noteStarted(pid, contained);

    // Debian 12's <sys/pidfd.h> has no C linkage for C++, hence the raw call. The child cannot be
    // reaped by anyone but us before this, so the pid still names it.
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) {
        // A server we cannot watch would run on unnoticed after support is off: do not leave it.
        const int error = errno;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        m_reaper.noteCollected(pid);
        return {nullptr, error, QString::fromLocal8Bit(strerror(error))};
    }
    return {std::make_unique<LinuxServerProcess>(pid, pidfd, m_reaper, contained), 0, {}};
}

} // namespace

std::unique_ptr<ServerStarter> ServerStarter::create()
{
    return std::make_unique<LinuxServerStarter>();
}
