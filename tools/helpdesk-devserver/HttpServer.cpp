/*
 * Accepts connections, wraps each in an HttpConnection and keeps the list that the connection cap
 * is measured against. AcceptingServer queues a plain or a TLS socket, newConnection leads to
 * acceptPending(), and a connection leaves the list in forget(), which its closed signal calls.
 */
#include "HttpServer.h"

#include <QSslSocket>
#include <QTcpSocket>

void AcceptingServer::incomingConnection(qintptr descriptor)
{
    if (!m_tls) {
        QTcpServer::incomingConnection(descriptor);
        return;
    }
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    socket->setSslConfiguration(*m_tls);
    socket->startServerEncryption();
    addPendingConnection(socket);
}

HttpServer::HttpServer(const HttpLimits& limits, const HttpConnection::Handler& handler,
                       const std::optional<QSslConfiguration>& tls, QObject* parent)
    : QObject(parent), m_limits(limits), m_handler(handler)
{
    m_server.setTls(tls);
    connect(&m_server, &QTcpServer::newConnection, this, &HttpServer::acceptPending);
}

bool HttpServer::listen(const QHostAddress& address, quint16 port)
{
    return m_server.listen(address, port);
}

void HttpServer::acceptPending()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        if (m_connections.size() >= m_limits.maxConnections)
            makeRoom();
        auto* connection = new HttpConnection(socket, m_limits, m_handler, this);
        m_connections.append(connection);
        connect(connection, &HttpConnection::closed, this, [this, connection] { forget(connection); });
    }
}

// The strict comparison leaves a tie to the connection accepted first: with idle times of 3, 8 and
// 8 the second is aborted. The list itself is not changed here.
void HttpServer::makeRoom()
{
    HttpConnection* longest = nullptr;
    for (HttpConnection* connection : std::as_const(m_connections)) {
        if (!longest || connection->idleFor() > longest->idleFor())
            longest = connection;
    }
    if (longest)
        longest->abort();
}

void HttpServer::forget(HttpConnection* connection)
{
    // A repeated signal finds nothing to remove and so schedules no second deletion. The deletion
    // is deferred because the connection may still be running the code that emitted closed.
    if (m_connections.removeOne(connection))
        connection->deleteLater();
}
