#include "identity/IdentitySystem.h"

#include "identity/IdentityRules.h"
#include "platform/WindowsErrorText_windows.h"
#include "platform/WindowsRegistry.h"

#include <cerrno>
#include <cstring>
#include <vector>

// winsock2.h before windows.h, which would otherwise bring in the old Windows Sockets 1 header.
#include <winsock2.h>

#include <windows.h>

#include <iphlpapi.h>
#include <ws2tcpip.h>

namespace {

class WindowsIdentitySystem : public IdentitySystem
{
public:
    bool startSockets() override;
    void stopSockets() override;
    HostNameResult hostName(int bufferSize) const override;
    ResolveResult resolveIPv4(const QByteArray& name) const override;
    std::optional<IPv4> firstInterfaceIPv4() const override;
    Registration registration() const override;
    OsVersion osVersion() const override;
    QString errorText(int error) const override;
    QString errorName(int error) const override;
};

IdentitySystem::IPv4 bytesOf(const in_addr& address)
{
    IdentitySystem::IPv4 bytes;
    std::memcpy(bytes.data(), &address.s_addr, bytes.size()); // s_addr is in network order already
    return bytes;
}

// Where Windows records who it is registered to and what it is; read in the 64-bit view, which is the
// system's own whatever our build is.
QString currentVersionText(const QString& name)
{
    const std::optional<QVariant> value = readRegistryValue(
        RegistryRoot::LocalMachine, QStringLiteral("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"), name,
        RegistryView::Bits64);
    if (!value || value->metaType().id() != QMetaType::QString)
        return {};
    return value->toString();
}

} // namespace

bool WindowsIdentitySystem::startSockets()
{
    // Version 2.2 rather than the 1.1 of old: the address is resolved with getaddrinfo, a 2.x call.
    WSADATA data{};
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

void WindowsIdentitySystem::stopSockets()
{
    WSACleanup();
}

IdentitySystem::HostNameResult WindowsIdentitySystem::hostName(int bufferSize) const
{
    std::vector<char> buffer(static_cast<std::size_t>(bufferSize), '\0');
    if (gethostname(buffer.data(), bufferSize) != 0) {
        const int error = WSAGetLastError();
        // Windows Sockets says WSAEFAULT when the name does not fit the buffer.
        return {error == WSAEFAULT ? ENAMETOOLONG : error, {}};
    }
    if (std::memchr(buffer.data(), '\0', buffer.size()) == nullptr)
        return {ENAMETOOLONG, {}};
    return {0, QByteArray(buffer.data())};
}

IdentitySystem::ResolveResult WindowsIdentitySystem::resolveIPv4(const QByteArray& name) const
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM; // one entry per address instead of one per socket type
    addrinfo* list = nullptr;
    if (const int error = getaddrinfo(name.constData(), nullptr, &hints, &list); error != 0)
        return {error, errorText(error), {}};
    ResolveResult result;
    for (const addrinfo* entry = list; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET && entry->ai_addr != nullptr)
            result.addresses.append(bytesOf(reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr));
    }
    freeaddrinfo(list);
    return result;
}

std::optional<IdentitySystem::IPv4> WindowsIdentitySystem::firstInterfaceIPv4() const
{
    constexpr ULONG Flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    ULONG status = ERROR_BUFFER_OVERFLOW;
    // The list can grow between two calls; a few rounds settle it.
    for (int round = 0; round < 4 && status == ERROR_BUFFER_OVERFLOW; ++round) {
        buffer.resize(size);
        status = GetAdaptersAddresses(AF_INET, Flags, nullptr,
                                      reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    if (status != ERROR_SUCCESS)
        return std::nullopt;
    for (auto* adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter != nullptr;
         adapter = adapter->Next) {
        if (adapter->OperStatus != IfOperStatusUp || adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK)
            continue;
        for (const IP_ADAPTER_UNICAST_ADDRESS* address = adapter->FirstUnicastAddress; address != nullptr;
             address = address->Next) {
            const SOCKADDR* socketAddress = address->Address.lpSockaddr;
            if (socketAddress == nullptr || socketAddress->sa_family != AF_INET)
                continue;
            const IPv4 bytes = bytesOf(reinterpret_cast<const sockaddr_in*>(socketAddress)->sin_addr);
            if (bytes[0] != 127)
                return bytes;
        }
    }
    return std::nullopt;
}

IdentitySystem::Registration WindowsIdentitySystem::registration() const
{
    return {currentVersionText(QStringLiteral("RegisteredOwner")),
            currentVersionText(QStringLiteral("RegisteredOrganization"))};
}

IdentitySystem::OsVersion WindowsIdentitySystem::osVersion() const
{
    // The kernel's own answer. GetVersionEx tells the truth only to a program whose manifest declares the
    // running version (reporting Windows 8 otherwise), and is deprecated besides.
    using RtlGetVersionCall = LONG(WINAPI*)(OSVERSIONINFOW*);
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const auto rtlGetVersion = reinterpret_cast<RtlGetVersionCall>(
        reinterpret_cast<void*>(ntdll != nullptr ? GetProcAddress(ntdll, "RtlGetVersion") : nullptr));
    if (rtlGetVersion == nullptr || rtlGetVersion(&info) != 0)
        info = OSVERSIONINFOW{};
    const QString servicePack = QString::fromWCharArray(
        info.szCSDVersion, static_cast<qsizetype>(wcsnlen(info.szCSDVersion, std::size(info.szCSDVersion))));
    return windowsOsVersion(currentVersionText(QStringLiteral("ProductName")), info.dwMajorVersion,
                            info.dwMinorVersion, info.dwBuildNumber, servicePack);
}

QString WindowsIdentitySystem::errorText(int error) const
{
    return windowsErrorText(static_cast<DWORD>(error), QStringLiteral("chyba %1").arg(error));
}

QString WindowsIdentitySystem::errorName(int error) const
{
    // The three failures of the host-name query that Windows Sockets names, by the names the helpdesk has
    // always read in the log.
    switch (error) {
    case WSAEINPROGRESS:
        return QStringLiteral("WSAEInProgress");
    case WSAENETDOWN:
        return QStringLiteral("WSAENetDown");
    case WSANOTINITIALISED:
        return QStringLiteral("WSANotInitialised");
    default:
        return {};
    }
}

std::unique_ptr<IdentitySystem> makeIdentitySystem()
{
    return std::make_unique<WindowsIdentitySystem>();
}
