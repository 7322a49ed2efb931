/*
 * Opens the process and polls its handle, which becomes signalled when the process ends.
 */
#include "ProcessRunning.h"

#include <windows.h>

bool processRunning(qint64 pid)
{
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr)
        return false;
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}
