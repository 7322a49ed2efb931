// Windows' foreground lock: only the program the user started last may take the foreground.

#include "ForegroundRight.h"

#include <QLocalSocket>

#include <windows.h>

void passForegroundRight(QLocalSocket& running)
{
    // Windows gives the foreground only to the program the user started last, which is this one: it passes
    // that on to the instance it hands over to, so its window comes to the front instead of only flashing.
    ULONG serverProcess = 0;
    if (GetNamedPipeServerProcessId(reinterpret_cast<HANDLE>(running.socketDescriptor()), &serverProcess))
        AllowSetForegroundWindow(serverProcess);
}
