#pragma once

#include <QString>
#include <QStringList>

// A Windows program receives one command-line text and splits it itself, almost always by the rules of
// the C runtime and CommandLineToArgvW. These build the text that those rules split back into exactly
// the given arguments: blanks, quotes and backslashes included.

// One argument as it must stand in the text: unchanged when it holds no blank, tab, line break or
// quote and is not empty; otherwise in quotes, each quote escaped with a backslash and the backslashes
// before a quote or the closing quote doubled.
QString windowsQuotedArgument(const QString& argument);

// The program's path first (quoted when it holds a blank; a path has no quotes), then each argument.
QString windowsCommandLine(const QString& program, const QStringList& arguments);
