#pragma once

#include "ViewerSession.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTcpServer>

// Stands in for the operator's viewer: accepts the remote-control server's outgoing connection and
// holds it until the operator disconnects or the peer goes away. Nothing is displayed; the
// connection's life is what the rest of the system reacts to.
class ViewerListener : public QObject
{
    Q_OBJECT
public:
    static constexpr int maxGreeting = 256;
    static constexpr int maxEndedKept = 200;

    explicit ViewerListener(QObject* parent = nullptr);

    bool listen(const QHostAddress& address, quint16 port);
    QString errorString() const { return m_server.errorString(); }
    quint16 port() const { return m_server.serverPort(); }

    const QList<ViewerSession>& sessions() const { return m_sessions; }
    const ViewerSession* find(int id) const;
    void setRequestId(int sessionId, const QString& requestId);
    bool disconnectSession(int id);

signals:
    void sessionStarted(int id);
    void sessionEnded(int id);

private:
    void acceptPending();
    void readGreeting(int id);
    void finish(int id);
    ViewerSession* findMutable(int id);

    QTcpServer m_server;
    QList<ViewerSession> m_sessions;
    int m_lastId = 0;
};
