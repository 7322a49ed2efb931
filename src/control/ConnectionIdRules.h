#pragma once

#include <QString>

// What the helpdesk's replies must look like before the program acts on them.

// Longer than any ID a helpdesk assigns, short enough for one line of the log.
constexpr qsizetype MaxConnectionIdLength = 256;

// An add reply is an ID when it is not empty, not an HTML page (it holds "<!doctype" or "<html" in any
// case) and at most MaxConnectionIdLength characters long. It is taken whole: trailing blanks and line breaks
// belong to it, and it goes back to the server exactly as it came.
bool isConnectionId(const QString& reply);

// The ID as the window and the log show it: each control character as a visible code (a line feed as
// "\x0A"), so that nothing the server sent can start a line of the log of its own.
QString visibleConnectionId(const QString& id);

// An operator's answer is passed on as one argument; a control character in it (a NUL would cut it
// short) means it is not what the operator sent.
bool isSafeOperatorAnswer(const QString& answer);
