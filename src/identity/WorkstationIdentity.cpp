#include "identity/WorkstationIdentity.h"

#include "identity/IdentitySystem.h"
#include "identity/IdentityTexts.h"
#include "identity/OsDescription.h"

#include <QScopeGuard>
#include <QStringList>

#include <cerrno>

namespace {

// Room for a host name of 100 characters and its terminating NUL.
constexpr int HostNameBufferSize = 101;

// The error text ends up in one log line: nothing in it may break or forge a line.
QString logSafe(QString text)
{
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
            c.category() == QChar::Separator_Paragraph)
            c = QLatin1Char('?');
    }
    return text;
}

bool isLoopback(const IdentitySystem::IPv4& address)
{
    return address[0] == 127;
}

QString hostNameErrorText(const IdentitySystem& system, int error, int bufferSize)
{
    if (error == ENAMETOOLONG)
        return QStringLiteral("Název počítače je delší než %1 znaků").arg(bufferSize - 1);
    if (const QString name = system.errorName(error); !name.isEmpty())
        return name;
    return QStringLiteral("Název počítače nelze zjistit: %1").arg(system.errorText(error));
}

QString dottedDecimal(const IdentitySystem::IPv4& address)
{
    QStringList parts;
    for (quint8 byte : address)
        parts.append(QString::number(byte));
    return parts.join(QLatin1Char('.'));
}

} // namespace

WorkstationIdentity::WorkstationIdentity() : WorkstationIdentity(makeIdentitySystem()) {}

WorkstationIdentity::WorkstationIdentity(std::unique_ptr<IdentitySystem> system)
    : m_system(system ? std::move(system) : makeIdentitySystem())
{}

WorkstationIdentity::~WorkstationIdentity() = default;

bool WorkstationIdentity::LocalAddressLookup()
{
    // Sockets that do not start leave everything as an earlier lookup left it, the address included.
    if (!m_system->startSockets()) {
        m_lookupErrorText = MessageCatalogue::WinsockDown;
        return false;
    }
    const auto stopSockets = qScopeGuard([this] { m_system->stopSockets(); });
    m_addressText.clear();

    const IdentitySystem::HostNameResult host = m_system->hostName(HostNameBufferSize);
    if (host.error != 0) {
        m_lookupErrorText = logSafe(hostNameErrorText(*m_system, host.error, HostNameBufferSize));
        return false;
    }
    m_hostName = QString::fromLocal8Bit(host.name);

    const IdentitySystem::ResolveResult resolved = m_system->resolveIPv4(host.name);
    if (resolved.error != 0) {
        m_lookupErrorText = logSafe(QStringLiteral("Název počítače \"%1\" nelze přeložit na IPv4 adresu: %2")
                                        .arg(m_hostName, resolved.errorText));
        return false;
    }

    // A name that resolves only to loopback (as Debian's /etc/hosts sets up) says nothing to the
    // helpdesk; the address the network knows us by is then the first one of a live interface.
    for (const IdentitySystem::IPv4& address : resolved.addresses) {
        if (!isLoopback(address)) {
            m_addressText = dottedDecimal(address);
            return true;
        }
    }
    const std::optional<IdentitySystem::IPv4> interfaceAddress = m_system->firstInterfaceIPv4();
    if (!interfaceAddress) {
        m_lookupErrorText =
            logSafe(QStringLiteral("Název počítače \"%1\" vede jen na místní smyčku 127.x.x.x a "
                                   "žádné zapnuté síťové rozhraní nemá IPv4 adresu")
                        .arg(m_hostName));
        return false;
    }
    m_addressText = dottedDecimal(*interfaceAddress);
    return true;
}

QString WorkstationIdentity::registeredOwner() const
{
    return m_system->registration().owner;
}

QString WorkstationIdentity::registeredOrganization() const
{
    return m_system->registration().organisation;
}

QString WorkstationIdentity::OsDescription() const
{
    const IdentitySystem::OsVersion version = m_system->osVersion();
    return formatOsDescription(version.productName, version.major, version.minor, version.servicePack);
}
