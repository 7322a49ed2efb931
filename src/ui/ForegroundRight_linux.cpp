// Linux desktops keep no foreground right to pass on: the running window asks for the focus itself.

#include "ForegroundRight.h"

void passForegroundRight(QLocalSocket&) {}
