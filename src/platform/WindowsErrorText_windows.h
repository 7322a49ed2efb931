#pragma once

// The system's words for a Windows error code (GetLastError, Windows Sockets), for the log and the
// refusal texts; one home for what the launcher, the one-instance guard and the identity all need.

#include <QString>

// In the user's language, without the line break Windows ends its messages with. whenUnknown when the
// system has no message for the code: each caller has always said that in its own way. The code is a
// DWORD; the header stays free of windows.h, which files that use Windows Sockets must include after
// winsock2.h.
QString windowsErrorText(unsigned long code, const QString& whenUnknown = {});
