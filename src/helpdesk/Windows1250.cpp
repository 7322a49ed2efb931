#include "Windows1250.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// ICU marks a character it cannot encode with the substitute byte 0x1A.
constexpr char IcuSubstitute = '\x1a';

QByteArray encodeWithIcu(QStringView text)
{
    QStringEncoder encoder("windows-1250");
    return encoder.encode(text);
}

} // namespace

QByteArray Windows1250::encode(const QString& text)
{
    QByteArray bytes = encodeWithIcu(text);
    if (!bytes.contains(IcuSubstitute))
        return bytes;
    if (!text.contains(QChar(IcuSubstitute)))
        return bytes.replace(IcuSubstitute, '?');

    // The text holds a real 0x1A as well: tell it from the substitutes character by character.
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QStringView character = QStringView(text).mid(i, length);
        const QByteArray encoded = encodeWithIcu(character);
        const bool unencodable = encoded == QByteArray(1, IcuSubstitute) && character != QChar(IcuSubstitute);
        out += unencodable ? QByteArray("?") : encoded;
        i += length;
    }
    return out;
}

QString Windows1250::decode(const QByteArray& bytes)
{
    QStringDecoder decoder("windows-1250");
    return decoder.decode(bytes);
}
