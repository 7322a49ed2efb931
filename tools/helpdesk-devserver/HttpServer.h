#pragma once

#include "HttpConnection.h"
#include "HttpLimits.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTcpServer>

// A small HTTP/1.1 server for the scripts and the console, bounded in what it holds: see HttpLimits.
// At the connection cap the connection idle longest makes room for the new one, so a crowd of idle
// or trickling connections cannot keep the workstation programs from their scripts.
class HttpServer : public QObject
{
    Q_OBJECT
public:
    HttpServer(const HttpLimits& limits, const HttpConnection::Handler& handler, QObject* parent = nullptr);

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
    QTcpServer m_server;
    QList<HttpConnection*> m_connections;
};
