/*
 * Runs a small HTTP or HTTPS server on the loopback address that records requests and gives
 * prepared answers. A connection passes from accept to readFrom, which gathers bytes until a
 * request is complete, then to answer, which records it and either holds it or sends what
 * responseFor picks. It all happens through signals and timers, so the test has to keep the event
 * loop running. Accepted sockets become children of this object, which is how dropConnections
 * finds them, and m_buffers keeps the unfinished input of each.
 */
#include "TestHttpServer.h"

#include "AbortiveClose.h"

#include <QHostAddress>
#include <QSslServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

namespace {

QByteArray reasonFor(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

QByteArray headOf(const TestHttpResponse& response)
{
    if (!response.raw.isEmpty())
        return {};
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                      (response.reason.isEmpty() ? reasonFor(response.status) : response.reason) + "\r\n";
    for (const auto& [name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    // The length is that of the whole body even when less is sent: with 10 bytes and a cutAfter of
    // 4, the client is promised 10 and can tell that 6 are missing.
    if (response.contentLength)
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    return head;
}

// What follows the head: the raw bytes stand for head and body alike.
const QByteArray& bodyOf(const TestHttpResponse& response)
{
    return response.raw.isEmpty() ? response.body : response.raw;
}

} // namespace

TestHttpServer::TestHttpServer(QObject* parent) : QObject(parent), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, [this] { ++m_connections; });
    listen();
}

TestHttpServer::TestHttpServer(const QSslConfiguration& tls, QObject* parent) : QObject(parent), m_tls(true)
{
    auto* server = new QSslServer(this);
    server->setSslConfiguration(tls);
    // Counted when the handshake starts, so a client that then rejects the certificate counts too.
    connect(server, &QSslServer::startedEncryptionHandshake, this, [this] { ++m_connections; });
    m_server = server;
    listen();
}

void TestHttpServer::listen()
{
    m_default = TestHttpResponse::withStatus(404, {});
    // Pending only once ready for requests: for TLS, after the handshake.
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, &TestHttpServer::accept);
    // Port 0 lets the system pick a free one. It is kept in m_port because resumeListening needs
    // it after the server was closed.
    m_server->listen(QHostAddress::LocalHost, 0);
    m_port = m_server->serverPort();
}

TestHttpServer::~TestHttpServer()
{
    // Aborting here runs the disconnected handlers while m_buffers still exists.
    dropConnections();
}

QString TestHttpServer::hostAndPort() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

QString TestHttpServer::url(const QString& pathAndQuery) const
{
    return (m_tls ? QStringLiteral("https://") : QStringLiteral("http://")) + hostAndPort() + pathAndQuery;
}

// A key with a query matches that query alone; a key without one serves the path with any query. A
// second call with the same key replaces the response.
void TestHttpServer::route(const QByteArray& pathOrTarget, const TestHttpResponse& response)
{
    m_routes.insert(pathOrTarget, response);
}

void TestHttpServer::setDefaultResponse(const TestHttpResponse& response)
{
    m_default = response;
}

void TestHttpServer::stopListening()
{
    m_server->close();
}

bool TestHttpServer::resumeListening()
{
    // Takes the same port again, so that addresses from url stay good.
    return m_server->isListening() || m_server->listen(QHostAddress::LocalHost, m_port);
}

// Turning this off does not send the answers already held; releaseHeld does.
void TestHttpServer::holdAnswers(bool hold)
{
    m_hold = hold;
}

void TestHttpServer::releaseHeld()
{
    // The list is emptied before anything is sent, so a request held in the meantime goes into a
    // fresh list. The response is looked up only now, and a route changed during the wait takes
    // effect.
    const QList<Held> held = std::exchange(m_held, {});
    for (const Held& waiting : held)
        if (waiting.socket)
            send(waiting.socket, responseFor(waiting.request));
}

bool TestHttpServer::waitForRequests(int count, int timeoutMs)
{
    // Runs the event loop while waiting, without which no request could arrive. count is compared
    // with the whole of m_requests, not with what came since the call.
    return QTest::qWaitFor([&] { return m_requests.size() >= count; }, timeoutMs);
}

void TestHttpServer::dropConnections()
{
    const QList<QTcpSocket*> sockets = findChildren<QTcpSocket*>();
    for (QTcpSocket* socket : sockets) {
        socket->abort();
        // The disconnected handler may have asked for this already, which does no harm; a socket
        // that was not connected emits no such signal.
        socket->deleteLater();
    }
    m_buffers.clear();
}

int TestHttpServer::openConnections() const
{
    int open = 0;
    for (const QTcpSocket* socket : findChildren<QTcpSocket*>())
        open += socket->state() == QAbstractSocket::ConnectedState;
    return open;
}

void TestHttpServer::accept()
{
    // One signal may stand for several waiting connections, so all are taken.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        // No request has been read yet, so no route can be chosen and only the default response
        // can ask for this.
        if (m_default.behaviour == TestHttpResponse::Behaviour::AnswerOnConnect)
            send(socket, m_default);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void TestHttpServer::readFrom(QTcpSocket* socket)
{
    // The reference is not used after answer is called, because the test's onRequest may drop the
    // connections and clear m_buffers.
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    TestHttpRequest request;
    const qsizetype used = TestHttpRequest::parse(buffer, request);
    if (used == 0)
        return;
    buffer.remove(0, used);
    // One request per connection: later bytes on it are not read.
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    answer(socket, request);
}

void TestHttpServer::answer(QTcpSocket* socket, const TestHttpRequest& request)
{
    // Recorded before it is answered or held, so waitForRequests sees held requests too.
    m_requests.append(request);
    if (m_default.behaviour == TestHttpResponse::Behaviour::AnswerOnConnect) {
        socket->disconnectFromHost(); // answered already
        return;
    }
    // onRequest is the test's own code and may bring about the socket's deletion; the guard then
    // turns null.
    const QPointer<QTcpSocket> guard(socket);
    if (onRequest)
        onRequest(request);
    if (!guard)
        return;
    if (m_hold) {
        m_held.append({guard, request});
        return;
    }
    send(socket, responseFor(request));
}

TestHttpResponse TestHttpServer::responseFor(const TestHttpRequest& request) const
{
    // The scheme and host are left out, so a request made through a proxy finds the same routes.
    // For /a?x=1 the order is /a?x=1, then /a, then the default.
    const QByteArray target = request.pathAndQuery();
    if (const auto exact = m_routes.constFind(target); exact != m_routes.cend())
        return *exact;
    if (const auto byPath = m_routes.constFind(request.path()); byPath != m_routes.cend())
        return *byPath;
    return m_default;
}

void TestHttpServer::send(QTcpSocket* socket, const TestHttpResponse& response)
{
    using Behaviour = TestHttpResponse::Behaviour;
    switch (response.behaviour) {
    case Behaviour::Stall:
        return;
    case Behaviour::ResetAtOnce:
        reset(socket);
        return;
    case Behaviour::StallMidBody:
        socket->write(headOf(response) + bodyOf(response).left(response.cutAfter));
        return;
    case Behaviour::ResetMidBody:
        socket->write(headOf(response) + bodyOf(response).left(response.cutAfter));
        // A reset can destroy bytes still on their way, so they are pushed out now and the reset
        // waits for resetDelayMs. With the socket as its context, the timer does nothing once the
        // socket is gone.
        socket->flush();
        QTimer::singleShot(response.resetDelayMs, socket, [socket] { reset(socket); });
        return;
    case Behaviour::CloseMidBody:
        socket->write(headOf(response) + bodyOf(response).left(response.cutAfter));
        // Closes only after the written bytes have gone out.
        socket->disconnectFromHost();
        return;
    case Behaviour::Answer:
    case Behaviour::AnswerOnConnect:
        break;
    }
    // An answer given on connect stays open here, because answer closes it when the request has
    // arrived.
    const bool keepOpen = response.dripEveryMs > 0 || response.behaviour == Behaviour::AnswerOnConnect;
    // Pieces need both a size and a pause; with either missing the body goes out in one go.
    if (response.chunkDelayMs <= 0 || response.chunkSize <= 0) {
        // Written apart, so that a large body is shared with the socket's buffer, not copied.
        socket->write(headOf(response));
        socket->write(bodyOf(response));
        if (response.dripEveryMs > 0)
            drip(socket, response.dripEveryMs);
        else if (!keepOpen)
            socket->disconnectFromHost(); // after everything written
        return;
    }
    socket->write(headOf(response));
    sendPieces(socket, response, 0);
}

void TestHttpServer::sendPieces(QTcpSocket* socket, const TestHttpResponse& response, qsizetype offset)
{
    if (offset >= bodyOf(response).size()) {
        if (response.dripEveryMs > 0)
            drip(socket, response.dripEveryMs);
        else if (response.behaviour != TestHttpResponse::Behaviour::AnswerOnConnect)
            socket->disconnectFromHost();
        return;
    }
    // The response is captured by value, since the caller's is gone by the time the timer fires. A
    // body of 10 bytes in pieces of 4 goes out from offsets 0, 4 and 8 as 4, 4 and 2 bytes, and
    // offset 12 ends it. The first piece waits too.
    QTimer::singleShot(response.chunkDelayMs, socket, [this, socket, response, offset] {
        socket->write(bodyOf(response).mid(offset, response.chunkSize));
        sendPieces(socket, response, offset + response.chunkSize);
    });
}

void TestHttpServer::drip(QTcpSocket* socket, int everyMs)
{
    // Forever: the timer goes with the socket once the client has gone.
    auto* timer = new QTimer(socket);
    connect(timer, &QTimer::timeout, socket, [socket] {
        // The timer can still fire between the loss of the connection and the socket's deletion.
        if (socket->state() == QAbstractSocket::ConnectedState)
            socket->write("x");
    });
    timer->start(everyMs);
}

void TestHttpServer::reset(QTcpSocket* socket)
{
    // Has to come before abort, after which the socket no longer has its descriptor.
    setAbortiveClose(socket->socketDescriptor());
    socket->abort();
}
