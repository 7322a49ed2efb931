/*
 * Splits a form body into name and value pairs and converts them to text. Each pair is cut at its
 * separators while still escaped, then unescaped to bytes, and only then decoded with the
 * requested encoding. The order matters: an escaped "&" or "=" has to stay data, and the decoder
 * needs the real bytes. Lookups by name then run over the resulting list.
 */
#include "FormDecoder.h"

#include <QStringDecoder>

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Overwrites out, so the caller can reuse one buffer for many parts. On false, out holds only what
// came before the bad escape.
bool unescape(QByteArrayView part, QByteArray& out)
{
    out.clear();
    out.reserve(part.size());
    for (qsizetype i = 0; i < part.size(); ++i) {
        const char c = part[i];
        if (c == '+') {
            out.append(' ');
        } else if (c == '%') {
            // An escape needs two more bytes: "%41" has size 3 and passes with i = 0, while "%4"
            // has size 2 and fails.
            if (i + 2 >= part.size())
                return false;
            const int high = hexDigit(part[i + 1]);
            const int low = hexDigit(part[i + 2]);
            if (high < 0 || low < 0)
                return false;
            out.append(char(high * 16 + low));
            // Skips the two digits; the loop's own step moves past the percent sign.
            i += 2;
        } else {
            out.append(c);
        }
    }
    return true;
}

} // namespace

// On failure the pairs decoded so far may still be in fields, so callers must test ok first.
FormDecodeResult FormDecoder::decode(const QByteArray& body, const char* encoding)
{
    FormDecodeResult result;
    QStringDecoder decoder(encoding);
    if (!decoder.isValid()) {
        result.error = QStringLiteral("unsupported encoding");
        return result;
    }
    QByteArray name;
    QByteArray value;
    for (const QByteArray& pair : body.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype equals = pair.indexOf('=');
        // Only the first "=" separates: "a=b=c" gives the name "a" and the value "b=c". A pair
        // without one becomes a name with an empty value.
        const QByteArrayView rawName = equals < 0 ? QByteArrayView(pair) : QByteArrayView(pair).first(equals);
        const QByteArrayView rawValue =
            equals < 0 ? QByteArrayView() : QByteArrayView(pair).sliced(equals + 1);
        if (!unescape(rawName, name) || !unescape(rawValue, value)) {
            result.error = QStringLiteral("malformed percent escape");
            return result;
        }
        const QString decodedName = decoder.decode(name);
        const QString decodedValue = decoder.decode(value);
        if (decoder.hasError()) {
            result.error = QStringLiteral("bytes outside %1").arg(QString::fromLatin1(encoding));
            return result;
        }
        result.fields.append({decodedName, decodedValue});
    }
    result.ok = true;
    return result;
}

// The first of several fields with the same name wins. An empty result is ambiguous on its own;
// present tells a missing field from an empty one.
QString FormDecoder::value(const RequestFields& fields, const QString& name, bool* present)
{
    for (const auto& field : fields) {
        if (field.first == name) {
            if (present)
                *present = true;
            return field.second;
        }
    }
    if (present)
        *present = false;
    return {};
}
