// A stand-in for the remote-control server, for tests and for trying Telvora out without the real one.
//
//   Pendrix.dll -sc -connect HOST::PORT[/TOKEN] -run      (HOST:PORT works too)
//
// It connects out over TCP, never listens and never runs anything, and stays until the peer closes the
// connection or it is terminated. Exit status: 0 when the peer closed the connection, 1 when it could not
// connect or the connection failed, 2 on wrong arguments; each failure prints one line to stderr.
//
// What it makes observable, as one line of compact JSON ending in "\n":
//   {"pid":1234,"argv":["/path/Pendrix.dll","-sc","-connect","127.0.0.1::5501","-run"],"fds":[0,1,2]}
// "argv" is exactly what it was given; "fds" are the descriptors it inherited (listed before it opens any).
// It sends that line to the peer as soon as it is connected, so a TOKEN after the address reaches the
// viewer inside it; the token plays no part in connecting. When the environment variable
// PENDRIX_STANDIN_REPORT names a file, it first writes the same line there (replacing the file), before
// it checks its arguments, so that arguments it cannot connect with can be checked as well.
//
// Test behaviours, by environment variable (any non-empty value turns one on):
//   PENDRIX_STANDIN_IGNORE_TERM  ignores SIGTERM, so only SIGKILL ends it (its forked child as well).
//   PENDRIX_STANDIN_FORK         once connected, forks a child that sends its own report line (its pid
//                                first) and keeps the connection, while the started process exits with 0,
//                                as a server that hands the session on to a child of its own.
//   PENDRIX_STANDIN_DAEMON       once connected, starts a background service the way programs usually
//                                do: forks a child that calls setsid (a session and group of its own),
//                                forks the service and exits, so that the service has lost its parent.
//                                Once its parent has gone, the service connects anew, sends its own report
//                                line (its pid first) and stays until that peer closes. The started
//                                process goes on as without it (with PENDRIX_STANDIN_FORK as well, it then
//                                hands its session on).
//   PENDRIX_STANDIN_CHILDREN=N   once connected, forks N children that wait until they are ended (every
//                                second one in a process group of its own), as a server with many
//                                workers; with PENDRIX_STANDIN_IGNORE_TERM they ignore SIGTERM too.

#include "ConnectTarget.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <netdb.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const char* const Name = "pendrix-standin";

std::vector<int> openDescriptors()
{
    std::vector<int> fds;
    DIR* directory = opendir("/proc/self/fd");
    if (directory == nullptr)
        return fds;
    while (const dirent* entry = readdir(directory)) {
        if (entry->d_name[0] == '.')
            continue;
        const int fd = std::atoi(entry->d_name);
        if (fd != dirfd(directory))
            fds.push_back(fd);
    }
    closedir(directory);
    return fds;
}

std::string jsonString(const char* text)
{
    std::string out = "\"";
    for (const char* p = text; *p != '\0'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string reportLine(int argc, char** argv, const std::vector<int>& fds)
{
    std::string line = "{\"pid\":" + std::to_string(getpid()) + ",\"argv\":[";
    for (int i = 0; i < argc; ++i)
        line += (i > 0 ? "," : "") + jsonString(argv[i]);
    line += "],\"fds\":[";
    for (std::size_t i = 0; i < fds.size(); ++i)
        line += (i > 0 ? "," : "") + std::to_string(fds[i]);
    return line + "]}\n";
}

bool writeAll(int fd, const std::string& data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t written = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

void writeReportFile(const std::string& line)
{
    const char* path = std::getenv("PENDRIX_STANDIN_REPORT");
    if (path == nullptr || *path == '\0')
        return;
    if (FILE* file = std::fopen(path, "we")) {
        std::fputs(line.c_str(), file);
        std::fclose(file);
    }
}

int connectTo(const std::string& host, const std::string& port, std::string& reason)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (const int error = getaddrinfo(host.c_str(), port.c_str(), &hints, &list); error != 0) {
        reason = gai_strerror(error);
        return -1;
    }
    int connected = -1;
    for (const addrinfo* entry = list; entry != nullptr && connected < 0; entry = entry->ai_next) {
        const int fd = socket(entry->ai_family, entry->ai_socktype | SOCK_CLOEXEC, entry->ai_protocol);
        if (fd < 0) {
            reason = std::strerror(errno);
            continue;
        }
        if (connect(fd, entry->ai_addr, entry->ai_addrlen) == 0) {
            connected = fd;
        } else {
            reason = std::strerror(errno);
            close(fd);
        }
    }
    freeaddrinfo(list);
    return connected;
}

bool behaviourOn(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Reads until the peer closes; the exit status that follows.
int stayUntilClosed(int fd, const std::string& host, const std::string& port)
{
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got > 0)
            continue;
        if (got == 0)
            return 0;
        if (errno == EINTR)
            continue;
        std::fprintf(stderr, "%s: connection to %s port %s failed: %s\n", Name, host.c_str(), port.c_str(),
                     std::strerror(errno));
        return 1;
    }
}

// Returns once the service's parent has ended; false when the first fork failed.
bool startService(int argc, char** argv, const std::string& host, const std::string& port, int connection)
{
    const pid_t child = fork();
    if (child < 0) {
        std::fprintf(stderr, "%s: cannot fork: %s\n", Name, std::strerror(errno));
        return false;
    }
    if (child > 0) {
        waitpid(child, nullptr, 0);
        return true;
    }
    setsid();
    const pid_t handingOn = getpid();
    const pid_t service = fork();
    if (service != 0)
        _exit(service < 0 ? 1 : 0);
    close(connection);
    // Report only once orphaned, so that whoever reads the report sees the adoptive parent.
    while (getppid() == handingOn)
        usleep(1000);
    std::string reason;
    const int fd = connectTo(host, port, reason);
    if (fd < 0 || !writeAll(fd, reportLine(argc, argv, {})))
        _exit(1);
    _exit(stayUntilClosed(fd, host, port));
}

// Returns false when a fork failed.
bool startChildren(int connection)
{
    const char* value = std::getenv("PENDRIX_STANDIN_CHILDREN");
    const int count = value != nullptr ? std::atoi(value) : 0;
    for (int i = 0; i < count; ++i) {
        const pid_t child = fork();
        if (child < 0) {
            std::fprintf(stderr, "%s: cannot fork: %s\n", Name, std::strerror(errno));
            return false;
        }
        if (child > 0)
            continue;
        close(connection);
        if (i % 2 == 1)
            setpgid(0, 0);
        for (;;)
            pause();
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (behaviourOn("PENDRIX_STANDIN_IGNORE_TERM"))
        std::signal(SIGTERM, SIG_IGN);

    // First of all, before anything of ours is open: what we were given.
    const std::string report = reportLine(argc, argv, openDescriptors());
    writeReportFile(report);

    std::string host;
    std::string port;
    if (argc != 5 || std::strcmp(argv[1], "-sc") != 0 || std::strcmp(argv[2], "-connect") != 0 ||
        std::strcmp(argv[4], "-run") != 0 || !splitTarget(argv[3], host, port)) {
        std::fprintf(stderr, "%s: wrong arguments; usage: Pendrix.dll -sc -connect HOST::PORT[/TOKEN] -run\n",
                     Name);
        return 2;
    }

    std::string reason;
    const int fd = connectTo(host, port, reason);
    if (fd < 0) {
        std::fprintf(stderr, "%s: cannot connect to %s port %s: %s\n", Name, host.c_str(), port.c_str(),
                     reason.c_str());
        return 1;
    }
    if (!writeAll(fd, report)) {
        std::fprintf(stderr, "%s: connection to %s port %s failed: %s\n", Name, host.c_str(), port.c_str(),
                     std::strerror(errno));
        return 1;
    }
    if (!startChildren(fd))
        return 1;
    if (behaviourOn("PENDRIX_STANDIN_DAEMON") && !startService(argc, argv, host, port, fd))
        return 1;
    if (behaviourOn("PENDRIX_STANDIN_FORK")) {
        const pid_t child = fork();
        if (child < 0) {
            std::fprintf(stderr, "%s: cannot fork: %s\n", Name, std::strerror(errno));
            return 1;
        }
        if (child > 0)
            return 0;
        if (!writeAll(fd, reportLine(argc, argv, {})))
            return 1;
    }
    return stayUntilClosed(fd, host, port);
}
