#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

// A read-only INI file with the semantics Windows gives its profile files: section and key names
// case-insensitive, the first occurrence of a section or key wins, names and values trimmed, one pair
// of matching surrounding quotes stripped, ';' lines are comments. Bytes are windows-1250 unless the
// file starts with a byte-order mark of UTF-8 or UTF-16 (either byte order).
class IniFile
{
public:
    IniFile() = default;

    // A missing or unreadable file gives an empty IniFile, and so does one that is no regular file or
    // is larger than SettingsFileLimit (RegularFile.h).
    static IniFile load(const QString& path);
    static IniFile fromBytes(const QByteArray& bytes);

    // A section exists only when it holds at least one key.
    bool hasSection(const QString& section) const;
    bool hasKey(const QString& section, const QString& key) const;
    // The key's value, or defaultValue when the key is missing or is a line without '='.
    QString value(const QString& section, const QString& key, const QString& defaultValue = {}) const;

private:
    // A line without '=' is a key without a value: it exists, but reads as the default.
    using Section = QHash<QString, std::optional<QString>>;

    const std::optional<QString>* find(const QString& section, const QString& key) const;

    QHash<QString, Section> m_sections; // keyed by case-folded names
};

// An INI integer: decimal with an optional sign, or hexadecimal after "$" or "0x"; anything else is 0.
int iniInteger(const QString& text);
