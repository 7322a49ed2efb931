#include "StandInExit.h"

// The stand-in exits with 3 when its window is closed; the launcher terminates with 1.
quint32 standInAskedToEndExitCode()
{
    return 3;
}

quint32 standInKilledExitCode()
{
    return 1;
}
