#pragma once

// The platform's part of handing over to the running instance: whether that instance may bring its window
// to the front. Defined in ForegroundRight_<platform>.cpp.

class QLocalSocket;

// Lets the program at the other end of running bring its window to the front, where the system allows that
// only to the program the user just started.
void passForegroundRight(QLocalSocket& running);
