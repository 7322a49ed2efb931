#pragma once

#include "identity/IdentitySystem.h"

#include <QString>

// How each system's own records become the identity's values; pure, so that every platform's rules are
// tested on any of them.

// Linux: the full name of the account (the first comma field of its comment), else the login name.
QString ownerFromAccount(const QString& gecos, const QString& login);

// Linux: the product is os-release's PRETTY_NAME, the version the first two numbers of the kernel
// release ("6.1.0-18-amd64" is 6.1), and the whole release stands where Windows has its service pack.
IdentitySystem::OsVersion osVersionFromRelease(const QString& prettyName, const QString& release);

// Windows: the registry's ProductName with the version query's numbers and service-pack text. Windows 11
// still records "Windows 10 ..." as its product name; its build number (22000 and later) tells it apart.
IdentitySystem::OsVersion windowsOsVersion(const QString& productName, quint32 major, quint32 minor,
                                           quint32 build, const QString& servicePack);
