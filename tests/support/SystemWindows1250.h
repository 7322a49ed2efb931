#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// The operating system's own windows-1250 converter, the reference the program's table is checked against:
// ICU through Qt on Linux, Windows' code page 1250 on Windows (Qt for Windows is built without ICU).
namespace SystemWindows1250 {

QString decode(const QByteArray& bytes);
// A character the code page lacks becomes a substitute: 0x1A from ICU, "?" from Windows; ICU drops some
// invisible ones altogether.
QByteArray encode(QStringView text);
// Whether every character has a byte of its own.
bool encodesWhole(QStringView text);

} // namespace SystemWindows1250
