#pragma once

// Teaches Qt's accessibility layer about our own widgets (the main window, the link label, the lamp,
// the search clip) and the plain panels. Safe to call more than once; must run before the first of them is
// created.
void installAccessibleInterfaces();
