/*
 * Talks HTTP over a plain socket with blocking waits and gathers whatever arrives in one buffer.
 * The answer is parsed again from the start of that buffer on each check, so it may come in pieces
 * of any size. Since the buffer is not emptied between requests, waitForStatus() keeps reporting
 * the first answer on a connection.
 */
#include "RawHttpClient.h"

#include <QDeadlineTimer>

bool RawHttpClient::connectTo(quint16 port, const QHostAddress& from)
{
    if (!from.isNull() && !m_socket.bind(from))
        return false;
    // The blocking waits also emit readyRead, so bytes reach the buffer without a running event
    // loop.
    QObject::connect(&m_socket, &QTcpSocket::readyRead, &m_socket,
                     [this] { m_received += m_socket.readAll(); });
    m_socket.connectToHost(QHostAddress::LocalHost, port);
    return m_socket.waitForConnected(20000);
}

bool RawHttpClient::send(const QByteArray& bytes)
{
    if (m_socket.state() != QAbstractSocket::ConnectedState)
        return false;
    m_socket.write(bytes);
    return m_socket.waitForBytesWritten(20000);
}

int RawHttpClient::completeStatus() const
{
    const qsizetype end = m_received.indexOf("\r\n\r\n");
    if (end < 0 || !m_received.startsWith("HTTP/1.1 "))
        return 0;
    // A missing header converts to 0, so such an answer counts as complete once its blank line has
    // arrived.
    const qsizetype length = header("Content-Length").toLongLong();
    if (m_received.size() < end + 4 + length)
        return 0;
    // "HTTP/1.1 " is 9 characters long, so in "HTTP/1.1 404 Not Found" this takes "404".
    return m_received.mid(9, 3).toInt();
}

QByteArray RawHttpClient::header(const QByteArray& name) const
{
    const qsizetype end = m_received.indexOf("\r\n\r\n");
    // Splitting at the line feed leaves a carriage return on the lines, which trimmed() removes
    // from the value. The status line is skipped as long as it has no colon.
    for (const QByteArray& line : m_received.left(end).split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

int RawHttpClient::waitForStatus(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // Stops as well when the server closes early; the final check then decides whether the answer
    // was whole.
    while (completeStatus() == 0 && m_socket.state() == QAbstractSocket::ConnectedState &&
           !deadline.hasExpired())
        m_socket.waitForReadyRead(int(deadline.remainingTime()));
    m_received += m_socket.readAll();
    return completeStatus();
}

bool RawHttpClient::waitForClosed(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!isClosed() && !deadline.hasExpired()) {
        // A wait can fail because the connection ended, and then there is nothing left to wait for
        // once the unread bytes are gone.
        if (!m_socket.waitForReadyRead(int(deadline.remainingTime())) && m_socket.bytesAvailable() == 0 &&
            m_socket.state() != QAbstractSocket::ConnectedState)
            break;
        m_received += m_socket.readAll();
    }
    return isClosed();
}

int RawHttpClient::exchange(quint16 port, const QByteArray& request, const QHostAddress& from,
                            QByteArray* answer)
{
    RawHttpClient client;
    if (!client.connectTo(port, from) || !client.send(request))
        return 0;
    const int status = client.waitForStatus(20000);
    if (answer)
        *answer = client.received();
    return status;
}
