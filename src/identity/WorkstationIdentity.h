#pragma once

#include <QString>

#include <memory>

class IdentitySystem;

// The values that identify this workstation in a support request. Host name, address text and
// lookup error text live as long as the object and each lookup updates them; the rest is read
// afresh whenever it is asked for.
class WorkstationIdentity
{
public:
    WorkstationIdentity();                                                // this machine
    explicit WorkstationIdentity(std::unique_ptr<IdentitySystem> system); // null: this machine
    ~WorkstationIdentity();

    // True when both the host name and the address were found.
    bool LocalAddressLookup();

    QString hostName() const { return m_hostName; }
    QString addressText() const { return m_addressText; }
    QString lookupErrorText() const { return m_lookupErrorText; }

    QString registeredOwner() const;
    QString registeredOrganization() const;
    QString OsDescription() const;

private:
    std::unique_ptr<IdentitySystem> m_system;
    QString m_hostName;
    QString m_addressText;
    QString m_lookupErrorText;
};
