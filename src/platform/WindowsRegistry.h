#pragma once

// Reading one value from the Windows registry, read only: the Kormid values and the identity's
// registration both come from there. Defined in WindowsRegistry_windows.cpp, which only the Windows build
// compiles.

#include <QString>
#include <QVariant>

#include <optional>

enum class RegistryRoot
{
    CurrentUser,
    LocalMachine
};

// A 32-bit program on 64-bit Windows sees the 32-bit view: under HKLM\Software that is WOW6432Node.
enum class RegistryView
{
    Bits32,
    Bits64
};

// The value's data when the key and the value exist: strings (REG_SZ, REG_EXPAND_SZ unexpanded) as
// QString, REG_MULTI_SZ as QStringList, REG_DWORD and REG_QWORD as numbers, anything else as a QVariant
// without a value. The key is opened for querying values only, so nothing is ever created or written,
// and a user without administrator rights reads what any user may.
std::optional<QVariant> readRegistryValue(RegistryRoot root, const QString& key, const QString& name,
                                          RegistryView view);
