#pragma once

#include "HttpConnection.h"
#include "HttpLimits.h"

#include <optional>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSslConfiguration>
#include <QTcpServer>

// Hands out connections at once, as QSslSocket in server mode when TLS is set up, so that a
// handshake counts against the connection cap and the deadline of HttpConnection like any request.
class AcceptingServer : public QTcpServer
{
    Q_OBJECT
public:
    using QTcpServer::QTcpServer;
    void setTls(const std::optional<QSslConfiguration>& tls) { m_tls = tls; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    std::optional<QSslConfiguration> m_tls;
};

// A small HTTP/1.1 server for the scripts and the console, bounded in what it holds: see HttpLimits.
// At the connection cap the connection idle longest makes room for the new one, so a crowd of idle
// or trickling connections cannot keep the workstation programs from their scripts.
class HttpServer : public QObject
{
    Q_OBJECT
public:
    HttpServer(const HttpLimits& limits, const HttpConnection::Handler& handler,
               const std::optional<QSslConfiguration>& tls = std::nullopt, QObject* parent = nullptr);

    bool listen(const QHostAddress& address, quint16 port);
    quint16 port() const { return m_server.serverPort(); }
    QString errorString() const { return m_server.errorString(); }
    int openConnections() const { return int(m_connections.size()); }

private:
    void acceptPending();
    void makeRoom();
    void forget(HttpConnection* connection);

    HttpLimits m_limits;
    HttpConnection::Handler m_handler;
    AcceptingServer m_server;
    QList<HttpConnection*> m_connections;
};
