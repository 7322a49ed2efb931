// The registry reader of WindowsRegistry.h over the Win32 registry calls.

#include "platform/WindowsRegistry.h"

#include <QStringList>

#include <windows.h>

#include <cstring>
#include <vector>

namespace {

// Opens the key under the chosen root and view, asks for the value's size, reads the bytes until
// they fit, and closes the key before decoding them by type. A key or value that cannot be read
// gives nullopt, while one that was read but has another type, or too few bytes for its number,
// gives an invalid QVariant. The text helpers count in wchar_t units and stop at the end of the
// data.
HKEY rootKey(RegistryRoot root)
{
    return root == RegistryRoot::CurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

REGSAM viewFlag(RegistryView view)
{
    return view == RegistryView::Bits32 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;
}

// UTF-16 text up to the first NUL; the registry does not promise a terminating one.
QString textUpToNul(const wchar_t* data, std::size_t length)
{
    std::size_t end = 0;
    while (end < length && data[end] != L'\0')
        ++end;
    return QString::fromWCharArray(data, static_cast<qsizetype>(end));
}

// Each NUL ends an item, and an empty item or the end of the data ends the list: the units a, NUL,
// b, c, NUL, NUL give "a" and "bc", stopping at index 5.
QStringList textList(const wchar_t* data, std::size_t length)
{
    QStringList items;
    std::size_t start = 0;
    while (start < length && data[start] != L'\0') {
        std::size_t end = start;
        while (end < length && data[end] != L'\0')
            ++end;
        items.append(QString::fromWCharArray(data + start, static_cast<qsizetype>(end - start)));
        start = end + 1;
    }
    return items;
}

} // namespace

std::optional<QVariant> readRegistryValue(RegistryRoot root, const QString& key, const QString& name,
                                          RegistryView view)
{
    HKEY handle = nullptr;
    if (RegOpenKeyExW(rootKey(root), reinterpret_cast<const wchar_t*>(key.utf16()), 0,
                      KEY_QUERY_VALUE | viewFlag(view), &handle) != ERROR_SUCCESS)
        return std::nullopt;

    const auto* valueName = reinterpret_cast<const wchar_t*>(name.utf16());
    DWORD type = 0;
    DWORD size = 0;
    LONG status = RegQueryValueExW(handle, valueName, nullptr, &type, nullptr, &size);
    std::vector<BYTE> data;
    // The value may grow between the two calls; ask again with the size it has now.
    while (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) {
        // The spare wchar_t keeps the buffer non-empty for a value of size 0: a null pointer would
        // only ask for the size again.
        data.resize(size + sizeof(wchar_t));
        size = static_cast<DWORD>(data.size());
        status = RegQueryValueExW(handle, valueName, nullptr, &type, data.data(), &size);
        if (status == ERROR_SUCCESS)
            break;
    }
    RegCloseKey(handle);
    if (status != ERROR_SUCCESS)
        return std::nullopt;
    // Drops the spare bytes, so only what the last call wrote is decoded.
    data.resize(size);

    const auto* wide = reinterpret_cast<const wchar_t*>(data.data());
    // An odd last byte is left out: 7 bytes make 3 units.
    const std::size_t wideLength = data.size() / sizeof(wchar_t);
    switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
        return QVariant(textUpToNul(wide, wideLength));
    case REG_MULTI_SZ:
        return QVariant(textList(wide, wideLength));
    case REG_DWORD:
        if (quint32 number = 0; data.size() >= sizeof number) {
            std::memcpy(&number, data.data(), sizeof number);
            return QVariant(number);
        }
        return QVariant();
    case REG_QWORD:
        if (quint64 number = 0; data.size() >= sizeof number) {
            std::memcpy(&number, data.data(), sizeof number);
            return QVariant(number);
        }
        return QVariant();
    default:
        return QVariant();
    }
}
