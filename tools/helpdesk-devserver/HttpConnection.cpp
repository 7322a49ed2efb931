#include "HttpConnection.h"

#include "HttpReplies.h"

#include <QSslSocket>
#include <QTcpSocket>
#include <sys/socket.h>

namespace {

// After a refusal the peer may still be sending; reading on for a moment lets it see the answer
// instead of a reset.
constexpr int lingerMs = 2000;
constexpr qsizetype maxChunkLine = 1024;

} // namespace

HttpConnection::HttpConnection(QTcpSocket* socket, const HttpLimits& limits, const Handler& handler,
                               QObject* parent)
    : QObject(parent), m_socket(socket), m_limits(limits), m_handler(handler)
{
    m_socket->setParent(this);
    // Unread bytes wait in the kernel, not in our memory, while we are not ready for them.
    m_socket->setReadBufferSize(m_limits.maxHead + m_limits.maxBody);
    m_deadline.setSingleShot(true);
    m_deadline.start(m_limits.timeoutMs);
    m_idle.start();
    connect(&m_deadline, &QTimer::timeout, this, &HttpConnection::timedOut);
    connect(m_socket, &QTcpSocket::readyRead, this, &HttpConnection::readIncoming);
    connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
        if (m_phase == Phase::Closing)
            closeWhenFlushed();
        else
            process();
    });
    // Under TLS the encrypted bytes leave later than the plain ones are taken.
    if (auto* tls = qobject_cast<QSslSocket*>(m_socket)) {
        connect(tls, &QSslSocket::encryptedBytesWritten, this, [this] {
            if (m_phase == Phase::Closing)
                closeWhenFlushed();
        });
    }
    connect(m_socket, &QTcpSocket::disconnected, this, &HttpConnection::closed);
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // A failed TLS handshake (a client speaking plain HTTP, say) leaves nothing to talk about.
        if (error == QAbstractSocket::SslHandshakeFailedError || error == QAbstractSocket::SslInternalError ||
            error == QAbstractSocket::SslInvalidUserDataError)
            abort();
        else if (m_socket->state() != QAbstractSocket::ConnectedState)
            emit closed();
    });
    if (m_socket->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &HttpConnection::readIncoming);
}

void HttpConnection::abort()
{
    m_deadline.stop();
    m_socket->abort();
    emit closed();
}

void HttpConnection::readIncoming()
{
    if (m_phase == Phase::Closing) {
        m_socket->skip(m_socket->bytesAvailable());
        return;
    }
    process();
}

bool HttpConnection::pull()
{
    // Our own buffer holds at most one head and one body ahead; the rest stays with the socket.
    const qsizetype room = m_limits.maxHead + m_limits.maxBody + maxChunkLine - m_buffer.size();
    if (room <= 0 || m_socket->bytesAvailable() <= 0)
        return false;
    m_buffer += m_socket->read(room);
    return true;
}

void HttpConnection::process()
{
    for (;;) {
        if (m_socket->bytesToWrite() > m_limits.maxUnsent)
            return; // resumed by bytesWritten
        bool progressed = false;
        switch (m_phase) {
        case Phase::Head:
            progressed = processHead();
            break;
        case Phase::Body:
        case Phase::ChunkData:
            progressed = takeBody();
            break;
        case Phase::ChunkDataEnd:
            if (m_buffer.size() < 2)
                return;
            if (!m_buffer.startsWith("\r\n")) {
                refuse(HttpResponse::Status::BadRequest, "malformed chunk");
                return;
            }
            m_buffer.remove(0, 2);
            m_phase = Phase::ChunkSize;
            progressed = true;
            break;
        case Phase::ChunkSize:
            progressed = processChunkSize();
            break;
        case Phase::ChunkTrailer:
            progressed = processTrailer();
            break;
        case Phase::Closing:
            return;
        }
        if (!progressed && (m_phase == Phase::Closing || !pull()))
            return;
    }
}

bool HttpConnection::processHead()
{
    // Blank lines between requests are allowed and skipped.
    while (m_buffer.startsWith("\r\n"))
        m_buffer.remove(0, 2);
    if (m_buffer.isEmpty())
        return false;
    if (!m_inRequest) {
        m_inRequest = true;
        m_deadline.start(m_limits.timeoutMs);
    }
    const qsizetype end = m_buffer.indexOf("\r\n\r\n");
    if (end < 0 || end + 4 > m_limits.maxHead) {
        if (end >= 0 || m_buffer.size() > m_limits.maxHead)
            refuse(HttpResponse::Status::HeaderFieldsTooLarge, "request head too large");
        return false;
    }
    m_head = HttpHead::parse(QByteArrayView(m_buffer).first(end));
    m_buffer.remove(0, end + 4);
    if (m_head.error) {
        refuse(*m_head.error, m_head.errorText);
        return false;
    }
    // Refused by the announced length alone, before a byte of the body is read.
    if (m_head.contentLength > m_limits.maxBody) {
        refuse(HttpResponse::Status::PayloadTooLarge, "request body too large");
        return false;
    }
    m_body.clear();
    m_trailerBytes = 0;
    m_remaining = m_head.contentLength;
    m_phase = m_head.chunked ? Phase::ChunkSize : Phase::Body;
    if (m_head.expectContinue && (m_head.chunked || m_remaining > 0))
        m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    return true;
}

bool HttpConnection::takeBody()
{
    const qsizetype take = qsizetype(std::min<qint64>(m_remaining, m_buffer.size()));
    m_body += QByteArrayView(m_buffer).first(take);
    m_buffer.remove(0, take);
    m_remaining -= take;
    if (m_remaining > 0)
        return false;
    if (m_phase == Phase::ChunkData) {
        m_phase = Phase::ChunkDataEnd;
        return true;
    }
    dispatch();
    return true;
}

bool HttpConnection::processChunkSize()
{
    const qsizetype end = m_buffer.indexOf("\r\n");
    if (end < 0) {
        if (m_buffer.size() > maxChunkLine)
            refuse(HttpResponse::Status::BadRequest, "malformed chunk");
        return false;
    }
    QByteArray sizeText = m_buffer.left(end);
    m_buffer.remove(0, end + 2);
    const qsizetype extension = sizeText.indexOf(';');
    if (extension >= 0)
        sizeText.truncate(extension);
    sizeText = sizeText.trimmed();
    bool ok = false;
    const qint64 size = sizeText.toLongLong(&ok, 16);
    if (!ok || size < 0 || sizeText.size() > 15 || sizeText.front() == '+' || sizeText.front() == '-') {
        refuse(HttpResponse::Status::BadRequest, "malformed chunk");
        return false;
    }
    // Refused by the chunk's announced size, before its bytes are read.
    if (m_body.size() + size > m_limits.maxBody) {
        refuse(HttpResponse::Status::PayloadTooLarge, "request body too large");
        return false;
    }
    m_remaining = size;
    m_phase = size == 0 ? Phase::ChunkTrailer : Phase::ChunkData;
    return true;
}

bool HttpConnection::processTrailer()
{
    const qsizetype end = m_buffer.indexOf("\r\n");
    if (end < 0) {
        if (m_trailerBytes + m_buffer.size() > m_limits.maxHead)
            refuse(HttpResponse::Status::HeaderFieldsTooLarge, "trailer too large");
        return false;
    }
    m_trailerBytes += end + 2;
    m_buffer.remove(0, end + 2);
    if (m_trailerBytes > m_limits.maxHead) {
        refuse(HttpResponse::Status::HeaderFieldsTooLarge, "trailer too large");
        return false;
    }
    if (end == 0)
        dispatch();
    return true;
}

void HttpConnection::dispatch()
{
    HttpRequest request;
    request.method = m_head.method;
    request.url = QUrl::fromEncoded("http://localhost" + m_head.target);
    request.headers = m_head.headers;
    request.body = std::move(m_body);
    request.peer = m_socket->peerAddress();
    m_body.clear();

    const HttpResponse response = request.url.isValid()
                                      ? m_handler(request)
                                      : HttpReplies::plain(HttpResponse::Status::BadRequest,
                                                           QStringLiteral("malformed request target"));
    QByteArray bytes = response.serialized(!m_head.keepAlive);
    // HEAD gets the GET answer's head alone; body bytes would be read as the next answer.
    if (request.method == "HEAD")
        bytes.chop(response.body.size());
    m_socket->write(bytes);
    m_inRequest = false;
    m_phase = Phase::Head;
    m_idle.start();
    m_deadline.start(m_limits.timeoutMs);
    if (!m_head.keepAlive) {
        m_phase = Phase::Closing;
        m_buffer.clear();
        closeWhenFlushed();
    }
}

void HttpConnection::refuse(HttpResponse::Status status, const QByteArray& message)
{
    // A page with a doctype: the client reads any add reply without one as a connection ID.
    m_socket->write(HttpReplies::scriptError(status, QString::fromLatin1(message)).serialized(true));
    m_phase = Phase::Closing;
    m_buffer.clear();
    m_body.clear();
    m_deadline.start(lingerMs);
    m_socket->skip(m_socket->bytesAvailable());
    closeWhenFlushed();
}

void HttpConnection::closeWhenFlushed()
{
    const auto* tls = qobject_cast<QSslSocket*>(m_socket);
    if (m_shutDown || m_socket->bytesToWrite() > 0 || (tls && tls->encryptedBytesToWrite() > 0))
        return;
    // Half-close: the peer reads our answer and its end of stream, while we drop what it still sends.
    m_shutDown = true;
    m_socket->flush();
    ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
    m_deadline.start(lingerMs);
}

void HttpConnection::timedOut()
{
    // An idle connection, a request that did not arrive in time, a peer that does not take its
    // answer, or the end of a linger: all simply end.
    abort();
}
