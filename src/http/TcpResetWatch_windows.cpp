#include "TcpResetWatch.h"

#include <winsock2.h>

// A reset connection stays reset for every handle to it: a read on our duplicate reports WSAECONNRESET
// (or WSAECONNABORTED) however often Qt's read took the same before, where a closed one reads 0.

TcpResetWatch::~TcpResetWatch()
{
    release();
}

void TcpResetWatch::watch(qintptr socketDescriptor)
{
    release();
    WSAPROTOCOL_INFOW info{};
    if (::WSADuplicateSocketW(static_cast<SOCKET>(socketDescriptor), ::GetCurrentProcessId(), &info) != 0)
        return;
    const SOCKET copy = ::WSASocketW(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, &info, 0,
                                     WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (copy != INVALID_SOCKET)
        m_handle = static_cast<qintptr>(copy);
}

void TcpResetWatch::release()
{
    if (m_handle != -1)
        ::closesocket(static_cast<SOCKET>(m_handle));
    m_handle = -1;
}

bool TcpResetWatch::wasReset() const
{
    if (m_handle == -1)
        return false;
    const auto copy = static_cast<SOCKET>(m_handle);
    // Only a read that cannot wait: were the connection still open, it would hold the UI thread.
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(copy, &readable);
    timeval now{0, 0};
    if (::select(0, &readable, nullptr, nullptr, &now) != 1)
        return false;
    char byte = 0;
    if (::recv(copy, &byte, 1, MSG_PEEK) != SOCKET_ERROR)
        return false;
    const int error = ::WSAGetLastError();
    return error == WSAECONNRESET || error == WSAECONNABORTED;
}
