#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>

// Reads one HTTP/1.x response from the bytes of its connection as they arrive. Interim answers (1xx but
// 101) are skipped, as HTTP/1.1 asks, and the final head is taken apart; the body is framed by its
// Content-Length, by chunks, or by the end of the connection. Bounded: the heads together may take
// MaxHeadSize bytes, the body `maxBody`; more fails at once, so nothing a server sends grows without end.
// A head that breaks RFC 9112's rules where they matter fails: a status outside 100 to 599, a field name
// that is no token, a field value holding a control character other than HTAB, Transfer-Encoding in an
// HTTP/1.0 answer.
class HttpResponseReader
{
public:
    static constexpr qsizetype MaxHeadSize = 64 * 1024;

    enum class State
    {
        Head,     // the final head has not ended yet
        Body,     // the final head has ended, the body has not
        Complete, // the whole answer has arrived
        Failed,
    };

    enum class Failure
    {
        None,
        Malformed,    // not an HTTP/1.x answer, or its framing cannot be read
        HeadTooLarge, // the heads passed MaxHeadSize
        BodyTooLarge, // the body passed maxBody, or announced that it would
        Cut,          // the connection ended before the answer did
    };

    enum class End
    {
        Orderly, // the peer closed it: a TCP FIN, under TLS the close_notify
        Abrupt,  // a reset, or under TLS a TCP close without close_notify: the peer may not have sent all
    };

    explicit HttpResponseReader(qint64 maxBody);

    // The next bytes of the connection. Bytes after the end of the answer are ignored.
    void read(QByteArrayView bytes);
    // The connection has ended. An orderly end completes a body that runs to it; anything unfinished
    // otherwise is cut.
    void end(End how);

    qint64 maxBody() const { return m_maxBody; }
    State state() const { return m_state; }
    Failure failure() const { return m_failure; }
    // The final answer's; 0 before its head has ended.
    int status() const { return m_status; }
    int interimAnswers() const { return m_interim; }
    // The first value of that header (name in any case), blanks around it removed; empty when absent.
    QByteArray header(QByteArrayView name) const;
    bool hasHeader(QByteArrayView name) const;
    // The items of a field whose value is a list of tokens (RFC 9110 5.3), over all its lines in order:
    // blanks around each removed, empty ones left out.
    QList<QByteArray> headerList(QByteArrayView name) const;
    // Whether the body has an end of its own (a length or chunks), so that the connection's end before
    // it is a cut.
    bool framed() const { return m_framing != Framing::UntilClose; }
    // The body as far as it arrived, chunk framing removed.
    const QByteArray& body() const { return m_body; }

private:
    enum class Framing
    {
        Length,
        Chunked,
        UntilClose,
    };
    enum class ChunkPart
    {
        Size,
        Data,
        DataEnd,
        Trailer,
    };

    void fail(Failure failure);
    bool takeLine(QByteArray& line);
    void readHeadLines();
    bool headEnded();
    void startBody();
    void readPlainBody(QByteArrayView bytes);
    void readChunks();
    void append(QByteArrayView bytes);

    qint64 m_maxBody;
    State m_state = State::Head;
    Failure m_failure = Failure::None;
    QByteArray m_pending; // received, not yet taken apart
    qsizetype m_headBytes = 0;
    bool m_statusRead = false;
    int m_headStatus = 0;      // of the head being read
    bool m_headHttp10 = false; // the head being read is an HTTP/1.0 one
    int m_status = 0;
    int m_interim = 0;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    Framing m_framing = Framing::UntilClose;
    qint64 m_remaining = 0; // of the body (Length) or of the current chunk (Chunked)
    ChunkPart m_chunkPart = ChunkPart::Size;
    QByteArray m_body;
};
