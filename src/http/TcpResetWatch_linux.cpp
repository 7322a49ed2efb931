#include "TcpResetWatch.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

// Reading a reset connection reports ECONNRESET once; Qt's read took that and every later read says 0, as
// after a FIN. The connection's state tells them apart: a FIN leaves it waiting for our close, a reset
// has closed it.

TcpResetWatch::~TcpResetWatch()
{
    release();
}

void TcpResetWatch::watch(qintptr socketDescriptor)
{
    release();
    m_handle = ::fcntl(static_cast<int>(socketDescriptor), F_DUPFD_CLOEXEC, 0);
}

void TcpResetWatch::release()
{
    if (m_handle >= 0)
        ::close(static_cast<int>(m_handle));
    m_handle = -1;
}

bool TcpResetWatch::wasReset() const
{
    tcp_info info{};
    socklen_t size = sizeof info;
    if (m_handle < 0 || ::getsockopt(static_cast<int>(m_handle), IPPROTO_TCP, TCP_INFO, &info, &size) != 0)
        return false;
    return info.tcpi_state == TCP_CLOSE;
}
