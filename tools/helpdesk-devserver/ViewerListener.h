#pragma once

#include "ViewerSession.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTcpServer>

// Stands in for the operator's viewer: accepts the remote-control server's outgoing connection and
// holds it until the operator disconnects or the peer goes away. Nothing is displayed; the
// connection's life is what the rest of the system reacts to. A connection counts only once its first
// line has arrived, within the time-out; whoever receives greetingReceived decides whether it stays.
class ViewerListener : public QObject
{
    Q_OBJECT
public:
    // The stand-in's greeting holds its full program path and arguments.
    static constexpr int maxGreeting = 1024;
    static constexpr int maxEndedKept = 200;
    static constexpr int maxLive = 32;

    explicit ViewerListener(int greetingTimeoutMs, QObject* parent = nullptr);
    ~ViewerListener() override;

    bool listen(const QHostAddress& address, quint16 port);
    QString errorString() const { return m_server.errorString(); }
    quint16 port() const { return m_server.serverPort(); }

    const QList<ViewerSession>& sessions() const { return m_sessions; }
    const ViewerSession* find(int id) const;
    void setRequestId(int sessionId, const QString& requestId);
    bool disconnectSession(int id);
    // Ends a connection at once, for one that does not belong here.
    void dropSession(int id);

    // Shows bytes below 0x20, DEL and C1 controls as \xNN and a backslash as \\, so that a greeting
    // can neither break a line nor steer a terminal.
    static QString escapeControls(const QByteArray& line);

signals:
    void greetingReceived(int id);
    void sessionEnded(int id);

private:
    void acceptPending();
    void readGreeting(int id);
    void finish(int id);
    ViewerSession* findMutable(int id);

    int m_greetingTimeoutMs;
    QTcpServer m_server;
    QList<ViewerSession> m_sessions;
    int m_lastId = 0;
};
