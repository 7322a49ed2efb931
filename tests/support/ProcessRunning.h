#pragma once

#include <QtGlobal>

// Whether the process still runs: on Linux neither ended nor left as a zombie that no one collects. In the
// platform's own file.
bool processRunning(qint64 pid);
