/*
 * Accepts TCP connections, records each admitted one as a session, and reports its first line and
 * its end through signals. acceptPending ties a socket's signals to a session id, readGreeting
 * stores the first line, and finish marks the end. Sessions are looked up by id at each step
 * rather than held by pointer, because signal receivers can end them and changes to the list can
 * move or erase its elements.
 */
#include "ViewerListener.h"

#include <algorithm>
#include <QTimer>

ViewerListener::ViewerListener(int greetingTimeoutMs, QObject* parent)
    : QObject(parent), m_greetingTimeoutMs(greetingTimeoutMs)
{
    connect(&m_server, &QTcpServer::newConnection, this, &ViewerListener::acceptPending);
}

ViewerListener::~ViewerListener()
{
    // The sockets belong to the server member, which goes after the session list: their last
    // signals must not reach us.
    for (const ViewerSession& session : std::as_const(m_sessions)) {
        if (session.socket)
            session.socket->disconnect(this);
    }
}

bool ViewerListener::listen(const QHostAddress& address, quint16 port)
{
    return m_server.listen(address, port);
}

// The pointer leads into the session list, so use it before anything can append to or erase from
// that list.
const ViewerSession* ViewerListener::find(int id) const
{
    for (const auto& session : m_sessions) {
        if (session.id == id)
            return &session;
    }
    return nullptr;
}

ViewerSession* ViewerListener::findMutable(int id)
{
    return const_cast<ViewerSession*>(std::as_const(*this).find(id));
}

void ViewerListener::setRequestId(int sessionId, const QString& requestId)
{
    if (ViewerSession* session = findMutable(sessionId))
        session->requestId = requestId;
}

bool ViewerListener::disconnectSession(int id)
{
    ViewerSession* session = findMutable(id);
    if (!session || !session->live() || !session->socket)
        return false;
    // A graceful close: the peer reads end-of-stream and ends normally.
    session->socket->disconnectFromHost();
    // True means only that closing has begun: the session stays live until the socket's
    // disconnected signal reaches finish.
    return true;
}

void ViewerListener::dropSession(int id)
{
    ViewerSession* session = findMutable(id);
    if (!session || !session->live() || !session->socket)
        return;
    session->socket->abort();
    // Aborting a connected socket emits disconnected, which has then already run finish; this
    // second call finds the session ended and does nothing.
    finish(id);
}

QString ViewerListener::escapeControls(const QByteArray& line)
{
    // Decoding comes first so that the C1 test sees characters, not the bytes of a longer UTF-8
    // sequence. A tab becomes \x09, while a typed backslash is doubled, so the two stay
    // distinguishable.
    const QString text = QString::fromUtf8(line);
    QString shown;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0))
            shown += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        else if (u == u'\\')
            shown += QStringLiteral("\\\\");
        else
            shown += c;
    }
    return shown;
}

void ViewerListener::acceptPending()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        const auto live = std::count_if(m_sessions.cbegin(), m_sessions.cend(),
                                        [](const ViewerSession& s) { return s.live(); });
        // With 32 live sessions the next connection is cut off without an id or a session entry.
        if (live >= maxLive) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ViewerSession session;
        // Ids start at 1, which leaves 0 free to mean no session in a support request.
        session.id = ++m_lastId;
        session.socket = socket;
        session.peer = QStringLiteral("%1:%2").arg(socket->peerAddress().toString()).arg(socket->peerPort());
        session.started = QDateTime::currentDateTime();
        m_sessions.append(session);
        const int id = session.id;
        connect(socket, &QTcpSocket::readyRead, this, [this, id] { readGreeting(id); });
        connect(socket, &QTcpSocket::disconnected, this, [this, id] { finish(id); });
        // A connection that says nothing in time is not a remote-control server.
        QTimer::singleShot(m_greetingTimeoutMs, socket, [this, id] {
            const ViewerSession* s = find(id);
            if (s && !s->greetingDone)
                dropSession(id);
        });
        // The socket may have closed or received data before the signals were connected; those
        // events would not be signalled again, so both are checked here.
        if (socket->state() != QAbstractSocket::ConnectedState)
            finish(id);
        else if (socket->bytesAvailable() > 0)
            readGreeting(id);
    }
}

void ViewerListener::readGreeting(int id)
{
    ViewerSession* session = findMutable(id);
    if (!session || !session->socket)
        return;
    QTcpSocket* socket = session->socket;
    // Only the first line is of interest; the rest of the stream is read and dropped so that the
    // peer never blocks on a full buffer.
    if (!session->greetingDone) {
        // Wait for a whole line, or for 1024 bytes without one, which are then taken as the
        // greeting.
        if (!socket->canReadLine() && socket->bytesAvailable() < maxGreeting)
            return;
        QByteArray line = socket->readLine(maxGreeting + 1);
        if (line.endsWith('\n'))
            line.chop(line.endsWith("\r\n") ? 2 : 1);
        session->greeting = escapeControls(line.left(maxGreeting));
        session->greetingDone = true;
        socket->readAll();
        emit greetingReceived(id);
        return; // the receiver may have dropped the session
    }
    socket->readAll();
}

void ViewerListener::finish(int id)
{
    ViewerSession* session = findMutable(id);
    if (!session || !session->live())
        return;
    // Set before the signal, so that receivers see the session as ended and a repeated call
    // returns early.
    session->ended = QDateTime::currentDateTime();
    // Deletion is deferred because this may be running inside one of the socket's own signals.
    if (session->socket)
        session->socket->deleteLater();
    session->socket = nullptr;
    emit sessionEnded(id);

    const auto ended = std::count_if(m_sessions.cbegin(), m_sessions.cend(),
                                     [](const ViewerSession& s) { return !s.live(); });
    if (ended > maxEndedKept) {
        // The list is in order of acceptance, so this is the earliest accepted of the ended
        // sessions, not the first to end; live ones are skipped.
        const auto oldest = std::find_if(m_sessions.begin(), m_sessions.end(),
                                         [](const ViewerSession& s) { return !s.live(); });
        m_sessions.erase(oldest);
    }
}
