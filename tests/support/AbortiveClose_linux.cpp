/*
 * Sets a zero linger time, so close() discards any unsent data.
 */
#include "AbortiveClose.h"

#include <sys/socket.h>

void setAbortiveClose(qintptr socketDescriptor)
{
    const linger noLinger{1, 0};
    ::setsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_LINGER, &noLinger, sizeof noLinger);
}
