#pragma once

#include <QtGlobal>

// Makes closing the socket send RST instead of FIN (a zero linger time); in the platform's own file.
void setAbortiveClose(qintptr socketDescriptor);
