/*
 * Converts by name through Qt's own string converters, a new one for each call, so no state passes
 * from one text to the next.
 */
#include "SystemWindows1250.h"

#include <QStringDecoder>
#include <QStringEncoder>

QString SystemWindows1250::decode(const QByteArray& bytes)
{
    QStringDecoder decoder("windows-1250");
    return decoder.decode(bytes);
}

QByteArray SystemWindows1250::encode(QStringView text)
{
    QStringEncoder encoder("windows-1250");
    return encoder.encode(text);
}

bool SystemWindows1250::encodesWhole(QStringView text)
{
    QStringEncoder encoder("windows-1250");
    const QByteArray bytes = encoder.encode(text);
    // A text that holds U+001A itself also counts as not whole.
    return !encoder.hasError() && !bytes.contains('\x1A');
}
