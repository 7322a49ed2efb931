#pragma once

#include "identity/IdentitySystem.h"

#include <QHash>
#include <QString>

#include <cerrno>
#include <optional>

// An operating system that answers what the test sets; the identity owns it, the test keeps a
// pointer to change its answers.
class FakeIdentitySystem : public IdentitySystem
{
public:
    bool socketsStart = true;
    int socketsRunning = 0; // starts not yet followed by a stop
    QByteArray name = "ws-01";
    int hostNameError = 0;
    ResolveResult resolved;
    std::optional<IPv4> interfaceAddress;
    Registration registered;
    OsVersion version;

    bool startSockets() override
    {
        if (socketsStart)
            ++socketsRunning;
        return socketsStart;
    }
    void stopSockets() override { --socketsRunning; }
    HostNameResult hostName(int bufferSize) const override
    {
        if (hostNameError != 0)
            return {hostNameError, {}};
        if (name.size() + 1 > bufferSize)
            return {ENAMETOOLONG, {}};
        return {0, name};
    }
    ResolveResult resolveIPv4(const QByteArray&) const override { return resolved; }
    std::optional<IPv4> firstInterfaceIPv4() const override { return interfaceAddress; }
    Registration registration() const override { return registered; }
    OsVersion osVersion() const override { return version; }
    QString errorText(int error) const override { return QStringLiteral("system text %1").arg(error); }
    // Named as Windows Sockets names its failures of the host-name query.
    QHash<int, QString> errorNames = {{10036, QStringLiteral("WSAEInProgress")},
                                      {10050, QStringLiteral("WSAENetDown")},
                                      {10093, QStringLiteral("WSANotInitialised")}};
    QString errorName(int error) const override { return errorNames.value(error); }
};
