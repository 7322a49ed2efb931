#pragma once

#include <QtGlobal>

// Tells whether a TCP connection that has ended was reset rather than closed by its peer. Qt's socket
// reports both as the remote host closing and lets its descriptor go at once, so the watch holds a handle
// of its own to the connection from the start and looks at that one afterwards. In the platform's own file.
class TcpResetWatch
{
public:
    TcpResetWatch() = default;
    ~TcpResetWatch();
    TcpResetWatch(const TcpResetWatch&) = delete;
    TcpResetWatch& operator=(const TcpResetWatch&) = delete;

    // The connection of this descriptor, once it is connected; nothing is watched when no handle can be had.
    void watch(qintptr socketDescriptor);
    // Lets the connection go: it ends when Qt's socket lets go of it too.
    void release();
    // Once the socket has reported the end of the connection; false when nothing was watched.
    bool wasReset() const;

private:
    qintptr m_handle = -1;
};
