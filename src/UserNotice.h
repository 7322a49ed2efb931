#pragma once

#include <QString>

// What the program says on its command line before any window exists: the answer to --help or --version,
// and why it does not start. Linux writes to standard output or error as always. A Windows window program
// has no console: there the text goes to a redirect as bytes of the ANSI code page, as it always did, else
// as wide characters (Czech letters whatever the console's code page) to the console of the command line
// that started it; a refusal to start that no console would show becomes a message box.
enum class NoticeStream
{
    Output,
    Error
};

void printNotice(const QString& text, NoticeStream stream);
// A refusal to start: the user clicked and must learn why nothing opened.
void printRefusal(const QString& text);
