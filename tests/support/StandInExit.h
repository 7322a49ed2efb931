#pragma once

#include <QtGlobal>

// How the launcher reports the stand-in's end when a stop asked it to end and it did (Linux: SIGTERM;
// Windows: WM_CLOSE to its window), and when the stop killed it after the grace time. In the platform's
// own file.
quint32 standInAskedToEndExitCode();
quint32 standInKilledExitCode();
