#include "SessionEndWatch.h"

// Windows ends a session through WM_QUERYENDSESSION, which Qt turns into the session manager's commit
// request that the shared part watches; a GUI program gets no console signals, and losing the display
// is not something a Windows session does.
void SessionEndWatch::watchPlatform() {}

void SessionEndWatch::unwatchPlatform() {}
