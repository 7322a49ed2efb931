#pragma once

#include "HttpHead.h"
#include "HttpLimits.h"
#include "HttpRequest.h"
#include "HttpResponse.h"

#include <functional>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QTcpSocket;

// One client connection: reads requests under the bounds of HttpLimits, hands each whole request to
// the handler and writes its reply. A body is counted as it arrives and refused the moment it passes
// the bound, so no route, not even the password check, ever sees more than the bound.
class HttpConnection : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    // Takes the socket over.
    HttpConnection(QTcpSocket* socket, const HttpLimits& limits, const Handler& handler,
                   QObject* parent = nullptr);

    // Milliseconds since the last request was answered (or since it connected).
    qint64 idleFor() const { return m_idle.elapsed(); }
    void abort();

signals:
    void closed();

private:
    enum class Phase
    {
        Head,
        Body,
        ChunkSize,
        ChunkData,
        ChunkDataEnd,
        ChunkTrailer,
        Closing, // a refusal is written; what still arrives is read and dropped
    };

    void readIncoming();
    void process();
    bool pull();
    bool processHead();
    bool takeBody();
    bool processChunkSize();
    bool processTrailer();
    void dispatch();
    void refuse(HttpResponse::Status status, const QByteArray& message);
    void closeWhenFlushed();
    void timedOut();

    QTcpSocket* m_socket;
    HttpLimits m_limits;
    Handler m_handler;
    QByteArray m_buffer;
    HttpHead m_head;
    QByteArray m_body;
    qint64 m_remaining = 0;
    qsizetype m_trailerBytes = 0;
    Phase m_phase = Phase::Head;
    bool m_inRequest = false;
    bool m_shutDown = false;
    QTimer m_deadline;
    QElapsedTimer m_idle;
};
