#include "identity/WorkstationIdentity.h"

#include "identity/IdentitySystem.h"
#include "identity/OsDescription.h"

#include <QRegularExpression>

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
    m_addressText.clear();

    const IdentitySystem::HostNameResult host = m_system->hostName(HostNameBufferSize);
    if (host.error != 0) {
        m_lookupErrorText =
            host.error == ENAMETOOLONG
                ? QStringLiteral("Název počítače je delší než %1 znaků").arg(HostNameBufferSize - 1)
                : QStringLiteral("Název počítače nelze zjistit: %1").arg(m_system->errorText(host.error));
        m_lookupErrorText = logSafe(m_lookupErrorText);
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
    const IdentitySystem::UserAccount user = m_system->currentUser();
    const QString fullName = user.gecos.section(QLatin1Char(','), 0, 0).trimmed();
    return fullName.isEmpty() ? user.login : fullName;
}

QString WorkstationIdentity::registeredOrganization() const
{
    return {}; // Linux keeps no organisation for the machine
}

QString WorkstationIdentity::OsDescription() const
{
    const QString release = m_system->kernelRelease();
    // "6.1.0-18-amd64": the first two numbers are the version, the whole text tells the build.
    static const QRegularExpression version(QStringLiteral("^(\\d+)\\.(\\d+)"));
    const QRegularExpressionMatch match = version.match(release);
    const quint32 major = match.hasMatch() ? match.captured(1).toUInt() : 0;
    const quint32 minor = match.hasMatch() ? match.captured(2).toUInt() : 0;
    return formatOsDescription(m_system->osPrettyName(), major, minor, release);
}
