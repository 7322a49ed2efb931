#pragma once

#include <QByteArray>
#include <QString>

// The single-byte code page of everything the helpdesk server sends and receives.
namespace Windows1250 {

// A character with no windows-1250 byte becomes "?", as the original platform's conversion gave.
QByteArray encode(const QString& text);
// Every byte becomes one character.
QString decode(const QByteArray& bytes);

} // namespace Windows1250
