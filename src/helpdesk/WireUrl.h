#pragma once

#include <QString>
#include <QUrl>

// A URL whose text goes on the wire as its windows-1250 bytes, verbatim: existing %XX escapes, "/",
// "?" and "&" are kept; only bytes that cannot stand in a request line (space, controls, bytes above
// 127, a "%" that starts no escape, and the few other characters HTTP forbids there) are percent-encoded.
QUrl wireUrl(const QString& text);
