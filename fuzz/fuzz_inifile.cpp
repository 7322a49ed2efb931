// The INI reader over any bytes, and the integer forms against a reading of their own.
#include "control/IniFile.h"
#include "FuzzCheck.h"
#include "Utf16Bytes.h"

#include <limits>
#include <optional>

namespace {

// decimal with an optional sign, or hex after "$" or "0x"/"0X"; digits ASCII only; must fit an int.
std::optional<int> expectedInteger(const QString& text)
{
    // Blanks around the number are dropped here, while one inside it, as in "1 2", fails the digit
    // test below.
    const QString trimmed = text.trimmed();
    int base = 10;
    qsizetype start = 0;
    bool negative = false;
    // The three prefixes exclude one another, so a sign and hex never combine: "-0x10" is taken as
    // signed decimal and fails at the "x", and "$-1" fails at the "-".
    if (trimmed.startsWith(u'$')) {
        base = 16;
        start = 1;
    } else if (trimmed.size() >= 2 && trimmed[0] == u'0' && (trimmed[1] == u'x' || trimmed[1] == u'X')) {
        base = 16;
        start = 2;
    } else if (trimmed.startsWith(u'-') || trimmed.startsWith(u'+')) {
        negative = trimmed[0] == u'-';
        start = 1;
    }
    // A prefix with nothing after it is no number: "", "$", "0x" and "-" all end here.
    if (start >= trimmed.size())
        return std::nullopt;
    long long value = 0;
    for (qsizetype i = start; i < trimmed.size(); ++i) {
        const char16_t c = trimmed[i].unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit < 0)
            return std::nullopt;
        // The cap also keeps the arithmetic from overflowing, since 2^40 * 16 + 15 fits easily in
        // 64 bits however many digits follow.
        value = std::min(value * base + digit, 1LL << 40); // past any int: stays out of range
    }
    // The sign is applied before the range check because the range is lopsided: "-2147483648" fits
    // while "2147483648" does not. Hex gets no wrap-around either, so "$FFFFFFFF" is 4294967295
    // and out of range, not -1.
    if (negative)
        value = -value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(value);
}

struct Lookup
{
    const char* section;
    const char* key;
};
constexpr Lookup Lookups[] = {{"CONNECTION", "SERVER"},
                              {"CONNECTION", "WEB_PREFIX"},
                              {"TIMER", "OPERATORS"},
                              {"TIMER", "CONNECT"},
                              {"s", "k"},
                              {"", ""}};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    const IniFile ini = IniFile::fromBytes(bytes);
    for (const Lookup& lookup : Lookups) {
        const QString section = QString::fromLatin1(lookup.section);
        const QString key = QString::fromLatin1(lookup.key);
        // The default "-" is no integer itself, so a missing key also checks below that iniInteger
        // turns unreadable text into 0.
        const QString value = ini.value(section, key, QStringLiteral("-"));
        fuzzCheck(!ini.hasKey(section, key) || ini.hasSection(section), "a key lives in a section");
        fuzzCheck(ini.hasKey(section, key) || value == QLatin1String("-"),
                  "a missing key reads as the default");
        const std::optional<int> expected = expectedInteger(value);
        fuzzCheck(iniInteger(value) == expected.value_or(0), "iniInteger of a value");
    }

    // The same text in UTF-8 and in UTF-16 of either byte order reads the same.
    const QString text = QString::fromUtf8(bytes);
    // Both encodings start from the decoded text, not the raw bytes: invalid UTF-8 has already
    // been replaced there, so any difference comes from the reader.
    const IniFile utf8 = IniFile::fromBytes("\xEF\xBB\xBF" + text.toUtf8());
    for (const bool littleEndian : {true, false}) {
        const IniFile wide = IniFile::fromBytes(utf16WithByteOrderMark(text, littleEndian));
        for (const Lookup& lookup : Lookups) {
            const QString section = QString::fromLatin1(lookup.section);
            const QString key = QString::fromLatin1(lookup.key);
            fuzzCheck(wide.hasKey(section, key) == utf8.hasKey(section, key), "UTF-16 keys as UTF-8");
            fuzzCheck(wide.value(section, key) == utf8.value(section, key), "UTF-16 values as UTF-8");
        }
    }

    // Feeding in the whole input reaches the number forms without the fuzzer first having to build
    // a section and key.
    const std::optional<int> expected = expectedInteger(text);
    fuzzCheck(iniInteger(text) == expected.value_or(0), "iniInteger of the whole input");
    // Hex input comes back as decimal here: "$10" gives 16, which must then read back from "16".
    if (expected)
        fuzzCheck(iniInteger(QString::number(*expected)) == *expected,
                  "an integer's decimal form reads back");
    return 0;
}
