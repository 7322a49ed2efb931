#pragma once

#include "TestHttpRequest.h"
#include "TestHttpResponse.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QTcpServer>

#include <functional>

class QTcpSocket;

// An HTTP/1.1 server on 127.0.0.1 inside the test process, on the main thread. It records every request
// byte for byte and answers from a route table, one request per connection; responses can misbehave
// on cue (see TestHttpResponse), and answers can be held back until the test releases them.
class TestHttpServer : public QObject
{
public:
    explicit TestHttpServer(QObject* parent = nullptr); // listens on an ephemeral port at once
    // The same over TLS with this server configuration: requests are recorded once decrypted.
    explicit TestHttpServer(const QSslConfiguration& tls, QObject* parent = nullptr);
    ~TestHttpServer() override;

    quint16 port() const { return m_port; }
    QString hostAndPort() const;                    // "127.0.0.1:PORT"
    QString url(const QString& pathAndQuery) const; // "http(s)://127.0.0.1:PORT" + pathAndQuery
    // Connections accepted so far, TLS handshakes that failed included.
    int connectionCount() const { return m_connections; }
    // Connections still open from the server's side.
    int openConnections() const;

    // Answers for a target: an exact "/path?query" route wins over a route for its "/path".
    void route(const QByteArray& pathOrTarget, const TestHttpResponse& response);
    void setDefaultResponse(const TestHttpResponse& response); // initially 404 with an empty body

    // Refusal: while not listening, connections to the port are refused.
    void stopListening();
    bool resumeListening(); // on the same port

    // Called for each request once it has arrived, before the answer is chosen, so it may change
    // routes or start other work. While answers are held, holdAnswers(false) in here lets this
    // request be answered as soon as the hook returns.
    std::function<void(const TestHttpRequest&)> onRequest;
    // While held, answers wait; releaseHeld() sends every waiting one.
    void holdAnswers(bool hold);
    void releaseHeld();
    int heldCount() const { return m_held.size(); }

    const QList<TestHttpRequest>& requests() const { return m_requests; }
    const TestHttpRequest& lastRequest() const { return m_requests.last(); }
    int requestCount() const { return m_requests.size(); }
    // Runs the event loop until `count` requests have arrived in all; false on time-out.
    bool waitForRequests(int count, int timeoutMs = 30000);
    void clearRequests() { m_requests.clear(); }

    // Closes every open connection (stalled ones included).
    void dropConnections();

private:
    void accept();
    void readFrom(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const TestHttpRequest& request);
    void send(QTcpSocket* socket, const TestHttpResponse& response);
    void sendPieces(QTcpSocket* socket, const TestHttpResponse& response, qsizetype offset);
    static void drip(QTcpSocket* socket, int everyMs);
    static void reset(QTcpSocket* socket);
    TestHttpResponse responseFor(const TestHttpRequest& request) const;

    struct Held
    {
        QPointer<QTcpSocket> socket;
        TestHttpRequest request;
    };

    void listen();

    QTcpServer* m_server; // a child, so that the server can be moved to another thread whole
    bool m_tls = false;
    quint16 m_port = 0;
    int m_connections = 0;
    QHash<QByteArray, TestHttpResponse> m_routes;
    TestHttpResponse m_default;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<TestHttpRequest> m_requests;
    bool m_hold = false;
    QList<Held> m_held;
};
