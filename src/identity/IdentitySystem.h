#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <memory>
#include <optional>

// The operating-system calls behind the workstation identity, so that the rules built on them can be
// tested with any answer the system might give. Exactly one implementation per platform.
class IdentitySystem
{
public:
    using IPv4 = std::array<quint8, 4>; // network order, most significant byte first

    struct HostNameResult
    {
        int error = 0; // errno of the failed query, 0 on success
        QByteArray name;
    };

    struct ResolveResult
    {
        int error = 0;         // resolver error code, 0 on success
        QString errorText;     // the resolver's own words for it
        QList<IPv4> addresses; // in the order the resolver gave them
    };

    struct UserAccount
    {
        QString gecos; // the comment field of the user's account entry
        QString login;
    };

    virtual ~IdentitySystem() = default;

    // The host name when it fits a buffer of bufferSize bytes with its terminating NUL.
    virtual HostNameResult hostName(int bufferSize) const = 0;
    virtual ResolveResult resolveIPv4(const QByteArray& name) const = 0;
    // The first IPv4 address of an interface that is up and not loopback.
    virtual std::optional<IPv4> firstInterfaceIPv4() const = 0;
    virtual UserAccount currentUser() const = 0;
    virtual QString osPrettyName() const = 0;
    virtual QString kernelRelease() const = 0;
    // The system's words for an errno value.
    virtual QString errorText(int error) const = 0;
};

// This platform's implementation; defined in the platform's own file.
std::unique_ptr<IdentitySystem> makeIdentitySystem();
