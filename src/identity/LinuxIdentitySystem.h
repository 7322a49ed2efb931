/*
 * Declares Linux answers to the identity queries; the class adds no data members and its queries
 * are const, so none depends on an earlier one.
 */
#pragma once

#include "identity/IdentitySystem.h"

class LinuxIdentitySystem : public IdentitySystem
{
public:
    HostNameResult hostName(int bufferSize) const override;
    ResolveResult resolveIPv4(const QByteArray& name) const override;
    std::optional<IPv4> firstInterfaceIPv4() const override;
    UserAccount currentUser() const override;
    QString osPrettyName() const override;
    QString kernelRelease() const override;
    QString errorText(int error) const override;
};
