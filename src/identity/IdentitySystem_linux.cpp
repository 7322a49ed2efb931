/*
 * Answers the identity queries from the C library and the os-release file. Owner and version pass
 * through the rules in IdentityRules, while host name and addresses are returned as the system
 * gives them. Lists allocated by the resolver and the interface query are copied into values and
 * freed before returning. A failed query yields an error code, an empty value or nullopt. The
 * object keeps no state, so the queries need no particular order.
 */
#include "identity/IdentitySystem.h"

#include "identity/IdentityRules.h"

#include <QFile>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <vector>

namespace {

class LinuxIdentitySystem : public IdentitySystem
{
public:
    bool startSockets() override { return true; } // nothing to start: the calls are the C library's
    void stopSockets() override {}
    HostNameResult hostName(int bufferSize) const override;
    ResolveResult resolveIPv4(const QByteArray& name) const override;
    std::optional<IPv4> firstInterfaceIPv4() const override;
    Registration registration() const override;
    OsVersion osVersion() const override;
    QString errorText(int error) const override;
    QString errorName(int) const override { return {}; } // errno's names never reached the log

private:
    static QString osPrettyName();
    static QString kernelRelease();
};

IdentitySystem::IPv4 bytesOf(const in_addr& address)
{
    // Copied as they lie in memory, without ntohl, which would reverse the bytes on a
    // little-endian processor.
    IdentitySystem::IPv4 bytes;
    std::memcpy(bytes.data(), &address.s_addr, bytes.size()); // s_addr is in network order already
    return bytes;
}

// os-release values follow shell quoting: one pair of quotes, backslash escapes inside double quotes.
QByteArray unquoted(QByteArray value)
{
    value = value.trimmed();
    // Keeps front() and back() off an empty value, and a lone quote from passing as both halves of
    // a pair.
    if (value.size() < 2)
        return value;
    const char quote = value.front();
    if ((quote != '"' && quote != '\'') || value.back() != quote)
        return value;
    value = value.mid(1, value.size() - 2);
    if (quote == '\'')
        return value;
    QByteArray plain;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // Drops the backslash and takes the next character literally, so \$ becomes $ and a
        // doubled backslash becomes one. A backslash at the very end has nothing to escape and
        // stays.
        if (value[i] == '\\' && i + 1 < value.size())
            ++i;
        plain += value[i];
    }
    return plain;
}

} // namespace

IdentitySystem::HostNameResult LinuxIdentitySystem::hostName(int bufferSize) const
{
    // bufferSize counts the NUL, so 101 bytes hold a name of at most 100. It must not be negative:
    // the cast would make it huge.
    std::vector<char> buffer(static_cast<std::size_t>(bufferSize), '\0');
    if (gethostname(buffer.data(), buffer.size()) != 0)
        return {errno, {}};
    // POSIX leaves a truncated name without its NUL unspecified; treat it as too long.
    if (std::memchr(buffer.data(), '\0', buffer.size()) == nullptr)
        return {ENAMETOOLONG, {}};
    return {0, QByteArray(buffer.data())};
}

IdentitySystem::ResolveResult LinuxIdentitySystem::resolveIPv4(const QByteArray& name) const
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM; // one entry per address instead of one per socket type
    addrinfo* list = nullptr;
    const int error = getaddrinfo(name.constData(), nullptr, &hints, &list);
    if (error != 0) {
        // EAI_SYSTEM only says that the reason is in errno; the other codes have their text from
        // gai_strerror.
        const QString text =
            error == EAI_SYSTEM ? errorText(errno) : QString::fromLocal8Bit(gai_strerror(error));
        return {error, text, {}};
    }
    ResolveResult result;
    for (const addrinfo* entry = list; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET && entry->ai_addr != nullptr)
            result.addresses.append(bytesOf(reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr));
    }
    freeaddrinfo(list);
    return result;
}

std::optional<IdentitySystem::IPv4> LinuxIdentitySystem::firstInterfaceIPv4() const
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return std::nullopt;
    std::optional<IPv4> found;
    // Stopping through the loop condition rather than a return lets the list be freed below
    // whether or not an address was found.
    for (const ifaddrs* entry = list; entry != nullptr && !found; entry = entry->ifa_next) {
        // An interface can be listed without an address, so the pointer is tested before the
        // family is read.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        if ((entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0)
            continue;
        found = bytesOf(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr);
    }
    freeifaddrs(list);
    return found;
}

IdentitySystem::Registration LinuxIdentitySystem::registration() const
{
    // Linux keeps no organisation for the machine.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system names no size; 16384 bytes are used then.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an account entry gives 0 with found left null, so both are tested. The
    // strings in entry point into buffer, which must live until they are converted below.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return {};
    return {ownerFromAccount(QString::fromLocal8Bit(found->pw_gecos ? found->pw_gecos : ""),
                             QString::fromLocal8Bit(found->pw_name ? found->pw_name : "")),
            {}};
}

IdentitySystem::OsVersion LinuxIdentitySystem::osVersion() const
{
    // The two sources fail independently: without os-release the product name is empty, and
    // without uname the version is 0.0 and the release text empty.
    return osVersionFromRelease(osPrettyName(), kernelRelease());
}

QString LinuxIdentitySystem::osPrettyName()
{
    // The first file that exists is the one to read; the second is the distribution's fallback.
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        QFile file(QString::fromLatin1(path));
        // Any failure to open the file, not just its absence, leads on to the next path.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        while (!file.atEnd()) {
            const QByteArray line = file.readLine().trimmed();
            if (line.startsWith("PRETTY_NAME="))
                return QString::fromUtf8(unquoted(line.mid(int(std::strlen("PRETTY_NAME=")))));
        }
        // A file that opened but has no PRETTY_NAME line ends the search with an empty name; the
        // second file is not consulted.
        return {};
    }
    return {};
}

QString LinuxIdentitySystem::kernelRelease()
{
    utsname names{};
    if (uname(&names) != 0)
        return {};
    return QString::fromLocal8Bit(names.release);
}

QString LinuxIdentitySystem::errorText(int error) const
{
    // Copied into a QString at once, since a later strerror call may reuse the same buffer.
    return QString::fromLocal8Bit(strerror(error));
}

std::unique_ptr<IdentitySystem> makeIdentitySystem()
{
    return std::make_unique<LinuxIdentitySystem>();
}
