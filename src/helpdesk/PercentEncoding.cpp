/*
 * Escapes bytes one at a time for URLs and forms; a literal "+" or "%" is escaped too, so neither
 * can be mistaken for an encoded space or an escape.
 */
#include "PercentEncoding.h"

namespace {

bool isUnreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

} // namespace

QByteArray PercentEncoding::encode(const QByteArray& bytes, Space space)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        if (isUnreserved(c)) {
            out += c;
        } else if (c == ' ' && space == Space::Plus) {
            out += '+';
        } else {
            // Unsigned, since a negative char would index outside the table: 0xE1 gives 14 and 1,
            // "%E1".
            const auto byte = static_cast<unsigned char>(c);
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0x0f];
        }
    }
    return out;
}
