#pragma once

#include <QByteArray>
#include <QString>

// A text as a UTF-16 file with its byte-order mark, as the original platform's editors write one.
inline QByteArray utf16WithByteOrderMark(const QString& text, bool littleEndian)
{
    QByteArray bytes(littleEndian ? "\xFF\xFE" : "\xFE\xFF");
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        bytes.append(littleEndian ? low : high).append(littleEndian ? high : low);
    }
    return bytes;
}
