#pragma once

#include <QtGlobal>

// What one client can make the HTTP side hold or wait for.
struct HttpLimits
{
    // Request line and headers together; browsers send well under 8 KiB.
    qsizetype maxHead = 16 * 1024;
    // Larger bodies are refused; the biggest legitimate one is an add request of a few hundred bytes.
    qsizetype maxBody = 64 * 1024;
    // A connection with no request under way closes after this long, and a request must arrive whole
    // within it from its first byte, so that trickling bytes cannot hold a connection either.
    int timeoutMs = 10000;
    // Kept well below the usual limit of 1024 descriptors, which the viewer shares.
    int maxConnections = 200;
    // Replies not yet taken by the peer; reading pauses beyond this so pipelining cannot pile them up.
    qsizetype maxUnsent = 4 * 1024 * 1024;
};
