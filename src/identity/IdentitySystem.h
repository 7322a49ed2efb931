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
        int error = 0; // the system's code of the failed query (errno, a Windows Sockets code), 0 on success;
                       // ENAMETOOLONG when the name does not fit
        QByteArray name;
    };

    struct ResolveResult
    {
        int error = 0;         // resolver error code, 0 on success
        QString errorText;     // the resolver's own words for it
        QList<IPv4> addresses; // in the order the resolver gave them
    };

    // Who the machine is registered to, as the system records it.
    struct Registration
    {
        QString owner;
        QString organisation;
    };

    struct OsVersion
    {
        QString productName;
        quint32 major = 0;
        quint32 minor = 0;
        QString servicePack; // or what stands for it: the whole kernel release on Linux
    };

    virtual ~IdentitySystem() = default;

    // Starts the system's socket library for one lookup (Windows Sockets); false when it does not
    // answer. Every start that succeeded is followed by one stopSockets().
    virtual bool startSockets() = 0;
    virtual void stopSockets() = 0;
    // The host name when it fits a buffer of bufferSize bytes with its terminating NUL.
    virtual HostNameResult hostName(int bufferSize) const = 0;
    virtual ResolveResult resolveIPv4(const QByteArray& name) const = 0;
    // The first IPv4 address of an interface that is up and not loopback.
    virtual std::optional<IPv4> firstInterfaceIPv4() const = 0;
    virtual Registration registration() const = 0;
    virtual OsVersion osVersion() const = 0;
    // The system's words for an error code of hostName().
    virtual QString errorText(int error) const = 0;
    // The name the log gives an error code of hostName() in place of the system's words, as the helpdesk
    // has always read it there; empty for a code the system names no such way.
    virtual QString errorName(int error) const = 0;
};

// This platform's implementation; defined in the platform's own file.
std::unique_ptr<IdentitySystem> makeIdentitySystem();
