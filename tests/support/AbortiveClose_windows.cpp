/*
 * Sets a zero linger time through Winsock, which takes the option as const char*.
 */
#include "AbortiveClose.h"

#include <winsock2.h>

void setAbortiveClose(qintptr socketDescriptor)
{
    const linger noLinger{1, 0};
    ::setsockopt(static_cast<SOCKET>(socketDescriptor), SOL_SOCKET, SO_LINGER,
                 reinterpret_cast<const char*>(&noLinger), sizeof noLinger);
}
