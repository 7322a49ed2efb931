#pragma once

#include "SupportRequest.h"

#include <QByteArray>
#include <QString>

struct FormDecodeResult
{
    bool ok = false;
    RequestFields fields;
    QString error;
};

// Decodes an application/x-www-form-urlencoded body ("+" as space, %XX as a byte) whose bytes are
// in the given encoding. A malformed escape or a byte the encoding does not define fails the whole
// body: a half-decoded request would hide a fault of the client.
class FormDecoder
{
public:
    static FormDecodeResult decode(const QByteArray& body, const char* encoding);
    static QString value(const RequestFields& fields, const QString& name, bool* present = nullptr);
};
