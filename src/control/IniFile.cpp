/*
 * Decodes the bytes of a settings file to text, sorts its lines into sections and keys, and
 * answers lookups in the result. Each line opens a section, adds a key to the current one or is
 * skipped without an error. Names pass through the same folding when they are stored and when they
 * are looked up, so a change to it must serve both sides. iniInteger stands apart from the table
 * and turns a value already read into a number.
 */
#include "IniFile.h"

#include "helpdesk/Windows1250.h"
#include "RegularFile.h"

#include <QSet>

#include <algorithm>

namespace {

QString decode(const QByteArray& bytes)
{
    static const QByteArray utf8Bom("\xEF\xBB\xBF");
    static const QByteArray utf16LeBom("\xFF\xFE");
    static const QByteArray utf16BeBom("\xFE\xFF");
    if (bytes.startsWith(utf8Bom))
        return QString::fromUtf8(bytes.mid(utf8Bom.size()));
    // The original platform reads a profile file with a UTF-16 byte-order mark as UTF-16; an odd last
    // byte is no character and is dropped.
    const bool littleEndian = bytes.startsWith(utf16LeBom);
    if (littleEndian || bytes.startsWith(utf16BeBom)) {
        // The matched mark guarantees the two bytes cut off here. For FF FE 41 00 42, three bytes
        // remain, count is 1 and the text is "A".
        const QByteArrayView units = QByteArrayView(bytes).sliced(2);
        const qsizetype count = units.size() / 2;
        QString text(count, Qt::Uninitialized);
        char16_t* out = reinterpret_cast<char16_t*>(text.data());
        for (qsizetype i = 0; i < count; ++i) {
            // uchar keeps bytes from 0x80 up from turning negative where char is signed, which
            // would fill the high bits. Little-endian 59 01 gives 0x0159.
            const auto first = uchar(units[2 * i]);
            const auto second = uchar(units[2 * i + 1]);
            out[i] = littleEndian ? char16_t(first | second << 8) : char16_t(first << 8 | second);
        }
        return text;
    }
    return Windows1250::decode(bytes);
}

QString foldedName(const QString& name)
{
    return name.trimmed().toCaseFolded();
}

QString withoutQuotes(const QString& value)
{
    // The size check keeps a lone quote character from counting as its own partner. A pair with
    // nothing between gives an empty string.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

} // namespace

IniFile IniFile::load(const QString& path)
{
    return fromBytes(readRegularFile(path, SettingsFileLimit).bytes);
}

IniFile IniFile::fromBytes(const QByteArray& bytes)
{
    IniFile ini;
    QSet<QString> seenSections;
    // Points into ini.m_sections, where an insertion may move the entries; the same statement that
    // inserts there replaces this pointer.
    Section* current = nullptr; // null before the first section and inside a repeated one

    // The lines below are views into this string, so it has to outlive the loop.
    const QString text = decode(bytes);
    // Line by line without a list of all lines, so memory stays proportional to the text.
    for (QStringView line : QStringView(text).tokenize(u'\n')) {
        // This also removes the carriage return of a CR LF line end.
        line = line.trimmed();
        if (line.isEmpty() || line.front() == u';')
            continue;
        if (line.front() == u'[') {
            // The last bracket closes the name, so "[a]b]" names "a]b" and text after it is
            // ignored. A header without one is skipped, and the keys below it still go to the
            // section before.
            const qsizetype close = line.lastIndexOf(u']');
            if (close < 0)
                continue;
            const QString name = foldedName(line.mid(1, close - 1).toString());
            // Windows only ever looks into the first section of a name; later ones are dead text.
            current = seenSections.contains(name) ? nullptr : &ini.m_sections[name];
            seenSections.insert(name);
            continue;
        }
        if (!current)
            continue;
        // Only the first "=" separates: "a=b=c" is key "a" with value "b=c".
        const qsizetype equals = line.indexOf(u'=');
        const QString key = foldedName(line.left(equals < 0 ? line.size() : equals).toString());
        // The first line of a key wins even without a value: after "KEY", a later "KEY=1" is
        // ignored.
        if (key.isEmpty() || current->contains(key))
            continue;
        if (equals < 0)
            current->insert(key, std::nullopt);
        else
            current->insert(key, withoutQuotes(line.mid(equals + 1).trimmed().toString()));
    }
    return ini;
}

bool IniFile::hasSection(const QString& section) const
{
    const auto it = m_sections.constFind(foldedName(section));
    return it != m_sections.cend() && !it->isEmpty();
}

bool IniFile::hasKey(const QString& section, const QString& key) const
{
    return find(section, key) != nullptr;
}

QString IniFile::value(const QString& section, const QString& key, const QString& defaultValue) const
{
    // Null means no such key, an empty optional a line without "=". "KEY=" has a value, the empty
    // string, so it does not give the default.
    const std::optional<QString>* found = find(section, key);
    return found && found->has_value() ? **found : defaultValue;
}

const std::optional<QString>* IniFile::find(const QString& section, const QString& key) const
{
    const auto sectionIt = m_sections.constFind(foldedName(section));
    if (sectionIt == m_sections.cend())
        return nullptr;
    const auto keyIt = sectionIt->constFind(foldedName(key));
    // The pointer leads into m_sections and holds only while that table is unchanged.
    return keyIt == sectionIt->cend() ? nullptr : &*keyIt;
}

int iniInteger(const QString& text)
{
    const QString trimmed = text.trimmed();
    int base = 10;
    QStringView digits(trimmed);
    if (trimmed.startsWith(u'$')) {
        base = 16;
        digits = digits.mid(1);
    } else if (trimmed.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        digits = digits.mid(2);
    } else if (trimmed.startsWith(u'-') || trimmed.startsWith(u'+')) {
        digits = digits.mid(1);
    }
    // QString::toInt alone would also take blanks, a sign after "$" and non-ASCII digits.
    const auto isDigit = [base](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'0' && u <= u'9') ||
               (base == 16 && ((u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F')));
    };
    // A prefix or sign with nothing after it gives 0, and so does "-$1F", because "$" is no digit.
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), isDigit))
        return 0;
    bool ok = false;
    // The decimal case parses the trimmed text to keep its sign, the hexadecimal one the digits
    // after the prefix: "-12" gives -12, "$1F" gives 31. A number beyond int, such as "$FFFFFFFF",
    // gives 0.
    const int value = base == 16 ? digits.toInt(&ok, 16) : QStringView(trimmed).toInt(&ok, 10);
    return ok ? value : 0;
}
