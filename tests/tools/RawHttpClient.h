#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QTcpSocket>

// A bare TCP client for what a real HTTP client will not do: send half a request, trickle bytes, come
// from another loopback address, or watch the server close the connection.
class RawHttpClient
{
public:
    // Connects to 127.0.0.1:port, from the given local address when one is set.
    bool connectTo(quint16 port, const QHostAddress& from = {});
    bool send(const QByteArray& bytes);
    // The status of the first complete answer, waiting up to timeoutMs; 0 when none came.
    int waitForStatus(int timeoutMs);
    bool waitForClosed(int timeoutMs);
    bool isClosed() const { return m_socket.state() == QAbstractSocket::UnconnectedState; }
    QByteArray received() const { return m_received; }
    QByteArray header(const QByteArray& name) const;

    // One request on a fresh connection; the status, or 0.
    static int exchange(quint16 port, const QByteArray& request, const QHostAddress& from = {},
                        QByteArray* answer = nullptr);

private:
    int completeStatus() const;

    QTcpSocket m_socket;
    QByteArray m_received;
};
