#include "StandInExit.h"

#include <csignal>

// A program ended by a signal is reported as 128 + the signal, the way a shell reports it.
quint32 standInAskedToEndExitCode()
{
    return 128 + SIGTERM;
}

quint32 standInKilledExitCode()
{
    return 128 + SIGKILL;
}
