#pragma once

#include <QString>

// What the helpdesk's replies must look like before the program acts on them.

// Longer than any ID a helpdesk assigns, short enough for one line of the log.
constexpr qsizetype MaxConnectionIdLength = 256;

// An add reply is an ID when it is not empty, not an HTML page, at most MaxConnectionIdLength characters
// long and free of control characters (a line break in it would forge lines of the log).
bool isConnectionId(const QString& reply);

// An operator's answer is passed on as one argument; a control character in it (a NUL would cut it
// short) means it is not what the operator sent.
bool isSafeOperatorAnswer(const QString& answer);
