/*
 * Converts the text to windows-1250 first and then escapes byte by byte, so "á" becomes "%E1" and
 * not the UTF-8 "%C3%A1".
 */
#include "WireUrl.h"

#include "Windows1250.h"

namespace {

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool needsEscape(const QByteArray& bytes, qsizetype i)
{
    const auto byte = static_cast<unsigned char>(bytes.at(i));
    if (byte <= 0x20 || byte >= 0x7f)
        return true;
    // The length test comes first and keeps both at() calls in range. "%41" stays as it is, while
    // "%zz" becomes "%25zz" and a final "%4" becomes "%254".
    if (byte == '%')
        return i + 2 >= bytes.size() || !isHexDigit(bytes.at(i + 1)) || !isHexDigit(bytes.at(i + 2));
    // Only printable ASCII other than "%" gets this far.
    return QByteArrayView("\"<>\\^`{|}").contains(static_cast<char>(byte));
}

} // namespace

QUrl wireUrl(const QString& text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    const QByteArray bytes = Windows1250::encode(text);
    QByteArray escaped;
    escaped.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (!needsEscape(bytes, i)) {
            escaped += bytes.at(i);
            continue;
        }
        const auto byte = static_cast<unsigned char>(bytes.at(i));
        escaped += '%';
        escaped += hex[byte >> 4];
        escaped += hex[byte & 0x0f];
    }
    // Strict mode: Qt takes the escapes as they are instead of re-encoding or decoding them.
    return QUrl::fromEncoded(escaped, QUrl::StrictMode);
}
