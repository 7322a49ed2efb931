#include "control/LocalExchangeWait.h"
#include "control/MessageCatalogue.h"
#include "helpdesk/ExchangeRules.h"
#include "helpdesk/FormPostClient.h"
#include "helpdesk/HelpdeskNetwork.h"
#include "helpdesk/ScannedFetchClient.h"
#include "helpdesk/WireUrl.h"
#include "TestCertificates.h"
#include "TestHttpServer.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>

#include <zlib.h>

namespace MC = MessageCatalogue;
using Behaviour = TestHttpResponse::Behaviour;

namespace {

const QByteArray AddPath = "/helpdesk/request_add.php";
const QByteArray CountPath = "/helpdesk/active_ops.php";
const QByteArray Answer = "<begin><operators>2</operators>";
// A bound longer than CTest gives the whole test: what ends an exchange here is never how fast this machine
// happens to be, only the server or a bound a row sets on purpose.
constexpr int Never = 600000;

// A real gzip stream: small on the wire, far more than the 8 MiB body bound once unpacked.
QByteArray gzipBomb()
{
    const QByteArray plain(9 * 1024 * 1024, '\0');
    QByteArray packed(64 * 1024, Qt::Uninitialized);
    z_stream stream{};
    // 15 + 16: the gzip wrapper rather than zlib's own.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    stream.avail_in = static_cast<uInt>(plain.size());
    stream.next_out = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_out = static_cast<uInt>(packed.size());
    const int result = deflate(&stream, Z_FINISH);
    packed.resize(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
    return result == Z_STREAM_END ? packed : QByteArray();
}

TestHttpResponse raw(const QByteArray& bytes, Behaviour behaviour = Behaviour::Answer, qsizetype cutAfter = 0)
{
    TestHttpResponse response;
    response.raw = bytes;
    response.behaviour = behaviour;
    response.cutAfter = cutAfter;
    return response;
}

TestHttpResponse okWith(const QByteArray& body, const QByteArray& name, const QByteArray& value)
{
    return TestHttpResponse::ok(body).withHeader(name, value);
}

QByteArray withPlaces(QByteArray text, const TestHttpServer& self, const TestHttpServer& other)
{
    // Another host for the same machine: "localhost" is not the helpdesk's "127.0.0.1".
    text.replace("{other}", "localhost:" + QByteArray::number(other.port()));
    text.replace("{self}", self.hostAndPort().toLatin1());
    return text;
}

// A server on a thread of its own that answers every request with a head that never ends, written as
// fast as the client takes it: whatever reads it is never left without a byte waiting.
class EndlessHead : public QObject
{
public:
    EndlessHead()
    {
        moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            this,
            [this] {
                connect(&m_server, &QTcpServer::newConnection, this, [this] {
                    while (QTcpSocket* socket = m_server.nextPendingConnection())
                        serve(socket);
                });
                m_server.listen(QHostAddress::LocalHost);
                m_port = m_server.serverPort();
            },
            Qt::BlockingQueuedConnection);
    }
    ~EndlessHead() override
    {
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_server.close();
                qDeleteAll(m_server.findChildren<QTcpSocket*>());
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    QString hostAndPort() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    int openConnections() const { return m_open; }

private:
    void serve(QTcpSocket* socket)
    {
        ++m_open;
        const QByteArray lines =
            QByteArray("X-Flood: ").append(QByteArray(1000, 'f')).append("\r\n").repeated(64);
        const auto feed = [socket, lines] {
            while (socket->state() == QAbstractSocket::ConnectedState &&
                   socket->bytesToWrite() < 4 * lines.size())
                socket->write(lines);
        };
        connect(socket, &QTcpSocket::readyRead, socket, [socket, feed] {
            if (socket->readAll().contains("\r\n\r\n")) {
                socket->write("HTTP/1.1 200 OK\r\n");
                feed();
            }
        });
        connect(socket, &QTcpSocket::bytesWritten, socket, feed);
        connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
            --m_open;
            socket->deleteLater();
        });
    }

    QThread m_thread;
    QTcpServer m_server{this};
    std::atomic<int> m_open = 0;
    quint16 m_port = 0;
};

} // namespace

// Misbehaving helpdesk servers against the real clients: what the user gets from each, and that
// nothing is left waiting afterwards (the exchange returned within its bound, the connection was let
// go, and the next exchange with a sound server gets its own answer).
class HostileServersTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_certificates.make(), "the test certificates could not be made with openssl");
    }

    void misbehaviour_data()
    {
        QTest::addColumn<QString>("client"); // "post" (the add post) or "fetch" (the poll and the count)
        QTest::addColumn<TestHttpResponse>("response");
        QTest::addColumn<int>("stallMs");       // Never unless the row's end is that bound's
        QTest::addColumn<int>("overallMs");     // the same
        QTest::addColumn<bool>("ok");           // post only
        QTest::addColumn<QString>("text");      // post: the body; fetch: the scanned text
        QTest::addColumn<QString>("sendError"); // post only; "*": the system's words, whatever they are
        QTest::addColumn<int>("timedOutAfter"); // post only

        const auto post = [](const char* name, const TestHttpResponse& response, bool ok, const QString& text,
                             const QString& sendError = {}, int timedOutAfter = 0, int stallMs = Never,
                             int overallMs = Never) {
            QTest::newRow(name) << "post" << response << stallMs << overallMs << ok << text << sendError
                                << timedOutAfter;
        };
        const auto fetch = [](const char* name, const TestHttpResponse& response, const QString& text,
                              int stallMs = Never, int overallMs = Never) {
            QTest::newRow(name) << "fetch" << response << stallMs << overallMs << false << text << QString()
                                << 0;
        };

        // Redirects leave neither the host nor, but for an upgrade, the scheme.
        post("post: 307 to another host", TestHttpResponse::redirect("http://{other}" + AddPath, 307), false,
             {});
        post("post: 302 to another host", TestHttpResponse::redirect("http://{other}" + AddPath), false, {});
        fetch("fetch: 302 to another host", TestHttpResponse::redirect("http://{other}" + CountPath), {});
        post("post: 308 to https on another host",
             TestHttpResponse::redirect("https://{other}" + AddPath, 308), false, {});
        fetch("fetch: 302 to https on another host",
              TestHttpResponse::redirect("https://{other}" + CountPath), {});
        // A redirect that is not followed is no answer, whatever its body says. Qt refuses these itself; it
        // can end on a hop it follows when the connection closes as the hop arrives (the slow loop below).
        post("post: 302 without a Location", raw("HTTP/1.1 302 Found\r\nContent-Length: 3\r\n\r\nA17"), false,
             {});
        fetch("fetch: 300 without a Location",
              raw("HTTP/1.1 300 Multiple Choices\r\nContent-Length: " + QByteArray::number(Answer.size()) +
                  "\r\n\r\n" + Answer),
              {});
        // Qt's redirect limit ends it long before the overall bound.
        post("post: redirect loop", TestHttpResponse::redirect(AddPath), false, {});
        fetch("fetch: redirect loop", TestHttpResponse::redirect("http://{self}" + CountPath), {});
        // Only the overall bound, redirects included, ends it, however many hops a machine makes meanwhile.
        const auto slowHop = [](const QByteArray& path) {
            TestHttpResponse hop = raw("HTTP/1.1 302 Found\r\nLocation: " + path +
                                       "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            hop.chunkSize = hop.raw.size();
            hop.chunkDelayMs = 300;
            return hop;
        };
        post("post: slow redirect loop", slowHop(AddPath), false, {}, {}, 0, Never, 2000);
        fetch("fetch: slow redirect loop", slowHop(CountPath), {}, Never, 2000);

        // Packed bodies are refused: nothing is unpacked, so nothing passes the bound.
        post("post: gzip unpacking to 9 MiB", okWith(gzipBomb(), "Content-Encoding", "gzip"), false, {});
        post("post: br", okWith("A17", "Content-Encoding", "br"), false, {});
        fetch("fetch: br", okWith(Answer, "Content-Encoding", "br"), {});
        fetch("fetch: gzip", okWith(Answer, "Content-Encoding", "gzip"), {});
        // Lines of a list-valued field make one list: an identity line first hides nothing after it.
        post("post: identity, then gzip on a line of its own",
             okWith(gzipBomb(), "Content-Encoding", "identity").withHeader("Content-Encoding", "gzip"), false,
             {});
        fetch("fetch: identity, then gzip on a line of its own",
              okWith(Answer, "Content-Encoding", "identity").withHeader("Content-Encoding", "gzip"), {});
        post("post: chunked, then gzip on a line of its own",
             raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: gzip\r\n\r\n"
                 "3\r\nA17\r\n0\r\n\r\n"),
             false, {});

        // Broken chunks are a body that cannot be read, not an empty or a shortened one.
        const QByteArray chunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
        post("post: chunk size not hex", raw(chunkedHead + "zz\r\nA17\r\n0\r\n\r\n"), false, {});
        post("post: chunk without its CRLF", raw(chunkedHead + "3\r\nA17XX0\r\n\r\n"), false, {});
        fetch("fetch: chunk size not hex", raw(chunkedHead + "zz\r\n" + Answer + "\r\n0\r\n\r\n"), {});
        post("post: sound chunked", raw(chunkedHead + "3\r\nA17\r\n0\r\n\r\n"), true, "A17");
        post("post: chunked, closed before the last chunk", raw(chunkedHead + "3\r\nA17\r\n"), false, {});
        fetch("fetch: chunked, closed before the last chunk",
              raw(chunkedHead + QByteArray::number(Answer.size(), 16) + "\r\n" + Answer + "\r\n"), "2");

        // A head is bounded (64 KiB): one of megabytes fails as soon as it passes the bound.
        const QByteArray hugeHead = "HTTP/1.1 200 OK\r\nX-Big: " + QByteArray(4 * 1024 * 1024, 'a') + "\r\n";
        post("post: head of 4 MiB", raw(hugeHead + "Content-Length: 3\r\n\r\nA17"), false, {},
             MC::ExchangeHeadTooLarge);
        fetch("fetch: head of 4 MiB",
              raw(hugeHead + "Content-Length: " + QByteArray::number(Answer.size()) + "\r\n\r\n" + Answer),
              {});

        // One byte a second for ever: the overall bound ends it.
        const auto dripping = [](const QByteArray& start) {
            TestHttpResponse response = raw(start);
            response.dripEveryMs = 1000;
            return response;
        };
        const QByteArray longBody = "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n";
        post("post: body drips for ever", dripping(longBody + "A17"), false, {}, {}, 0, Never, 3000);
        // What came before the bound is scanned, as any body that broke off.
        fetch("fetch: body drips for ever", dripping(longBody + Answer), "2", Never, 3000);
        // Bytes of an unfinished head are no progress: the no-progress bound ends it.
        post("post: head drips for ever", dripping("HTTP/1.1 200 OK\r\nX-Drip: "), false, {}, {}, 2000, 2000);

        // Interim answers are skipped and the final answer counts, its body whole however the bytes are cut
        // up on the way; nothing of them is left for the next exchange. Without a final answer the
        // exchange fails.
        const QByteArray longId = "A17-" + QByteArray(3000, '7');
        const auto interimFirst = [](const QByteArray& interim, const QByteArray& body) {
            TestHttpResponse response =
                raw(interim + "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) +
                    "\r\n\r\n" + body);
            response.chunkSize = 7;
            response.chunkDelayMs = 1;
            return response;
        };
        const QByteArray continue100 = "HTTP/1.1 100 Continue\r\n\r\n";
        const QByteArray processing102 = "HTTP/1.1 102 Processing\r\n\r\n";
        const QByteArray twoHints103 = "HTTP/1.1 103 Early Hints\r\nLink: </x.css>; rel=preload\r\n\r\n"
                                       "HTTP/1.1 103 Early Hints\r\nLink: </y.js>; rel=preload\r\n\r\n";
        post("post: 100 before the answer", interimFirst(continue100, longId), true, longId);
        post("post: 102 before the answer", interimFirst(processing102, longId), true, longId);
        post("post: two 103 before the answer", interimFirst(twoHints103, longId), true, longId);
        fetch("fetch: 100 before the answer", interimFirst(continue100, longId + Answer), "2");
        fetch("fetch: 102 before the answer", interimFirst(processing102, longId + Answer), "2");
        fetch("fetch: two 103 before the answer", interimFirst(twoHints103, longId + Answer), "2");
        post("post: 103 and then the end", raw(twoHints103), false, {}, MC::ExchangeClosedEarly);
        fetch("fetch: 102 and then the end", raw(processing102), {});
        post("post: 102 and then nothing",
             raw(processing102 + "x", Behaviour::StallMidBody, processing102.size()), false, {}, {}, 1000,
             1000);
        post("post: 101 never asked for", raw("HTTP/1.1 101 Switching Protocols\r\nUpgrade: x\r\n\r\nA17"),
             false, {}, MC::ExchangeNotHttp);

        post("post: answer before the request",
             TestHttpResponse::misbehaving(Behaviour::AnswerOnConnect, "A17"), true, "A17");
        fetch("fetch: answer before the request",
              TestHttpResponse::misbehaving(Behaviour::AnswerOnConnect, Answer), "2");

        // Decoded as they are; the controller's ID rules refuse control characters.
        post("post: NUL and unassigned windows-1250 bytes in the ID",
             TestHttpResponse::ok(QByteArray::fromHex("410031818388909837")), true,
             QStringLiteral(u"A\u00001\u0081\u0083\u0088\u0090\u00987"));

        // These held up before; they keep doing so.
        const QByteArray whole = "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nA17";
        post("post: reset at once", TestHttpResponse::misbehaving(Behaviour::ResetAtOnce), false, {}, "*");
        post("post: reset in the head", raw(whole, Behaviour::ResetMidBody, 12), false, {}, "*");
        post("post: reset mid-body", TestHttpResponse::misbehaving(Behaviour::ResetMidBody, "A17A17", 3),
             false, {});
        post("post: closed in the head", raw(whole, Behaviour::CloseMidBody, 12), false, {}, "*");
        post("post: closed mid-body", TestHttpResponse::misbehaving(Behaviour::CloseMidBody, "A17A17", 3),
             false, {});
        // Without a length or chunks only the end of the connection ends the body: a reset cuts it.
        const QByteArray unframed = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
        post("post: reset after the first bytes of a body without length",
             raw(unframed + "A17A17", Behaviour::ResetMidBody, unframed.size() + 3), false, {});
        post("post: closed after a body without length",
             raw(unframed + "A17A17", Behaviour::CloseMidBody, unframed.size() + 3), true, "A17");
        fetch("fetch: reset at once", TestHttpResponse::misbehaving(Behaviour::ResetAtOnce), {});
        post("post: no answer", TestHttpResponse::misbehaving(Behaviour::Stall), false, {}, {}, 1000, 1000);
        post("post: head never ends", raw(whole, Behaviour::StallMidBody, 20), false, {}, {}, 1000, 1000);
        fetch("fetch: no answer", TestHttpResponse::misbehaving(Behaviour::Stall), {}, 1000);
        post("post: HTTP/0.9, no status line", raw("A17\r\n"), false, {}, "*");
        fetch("fetch: HTTP/0.9, no status line", raw(Answer), {});
        post("post: status not a number", raw("HTTP/1.1 2OO OK\r\nContent-Length: 3\r\n\r\nA17"), false, {},
             "*");
        post("post: not HTTP", raw("HTTZ/1.1 200 OK\r\nContent-Length: 3\r\n\r\nA17"), false, {}, "*");
    }

    void misbehaviour()
    {
        QFETCH(QString, client);
        QFETCH(TestHttpResponse, response);
        QFETCH(int, stallMs);
        QFETCH(int, overallMs);
        TestHttpServer server;
        TestHttpServer other; // another host: it must never be reached
        for (auto& [name, value] : response.headers)
            value = withPlaces(value, server, other);
        response.raw = withPlaces(response.raw, server, other);
        server.setDefaultResponse(response);
        other.setDefaultResponse(TestHttpResponse::ok("B99"));
        const auto network = makeHelpdeskNetwork(stallMs, TlsPolicy{}, overallMs);
        FormPostClient poster(*network);
        ScannedFetchClient fetcher(*network);
        const ScanMarkers markers{"<begin>", "<operators>", "</operators>"};
        FormPost post;
        post.Server = HelpdeskSite::parse(server.hostAndPort());
        post.Action = QString::fromLatin1(AddPath);
        post.Items = {{"jmeno", "Jan"}};

        QElapsedTimer clock;
        clock.start();
        if (client == QLatin1String("post")) {
            QFETCH(bool, ok);
            QFETCH(QString, text);
            QFETCH(QString, sendError);
            QFETCH(int, timedOutAfter);
            const PostResult result = poster.PostForm(post, LocalExchangeWait());
            QCOMPARE(result.ok, ok);
            QCOMPARE(result.body, text);
            if (sendError == QLatin1String("*"))
                QVERIFY2(!result.sendError.isEmpty(), "no words for why the post failed");
            else
                QCOMPARE(result.sendError, sendError);
            QCOMPARE(result.sendTimedOutAfter, timedOutAfter);
            // A row's bound is what ended it, not another one.
            if (timedOutAfter > 0)
                QCOMPARE(result.failure, MC::SendTimedOut.arg(timedOutAfter));
            else if (overallMs != Never)
                QCOMPARE(result.failure, MC::ExchangeBodyTimedOut.arg(overallMs));
        } else {
            QFETCH(QString, text);
            const ScanResult result = fetcher.FetchScanned(
                wireUrl(server.url(QString::fromLatin1(CountPath))), markers, LocalExchangeWait());
            QCOMPARE(result.text, text);
            QCOMPARE(result.found, !text.isEmpty());
        }
        qInfo("ended after %lld ms", clock.elapsed());
        // A loop that the overall bound ended stopped short of the redirect limit.
        if (overallMs != Never)
            QVERIFY2(server.requestCount() <= ExchangeRules::MaxRedirects,
                     QByteArray::number(server.requestCount()).constData());

        QCOMPARE(other.connectionCount(), 0);
        // The client let go of a connection the server would feed for ever.
        if (response.dripEveryMs > 0)
            QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, 30000);

        // The next exchange with the same server gets its own answer, nothing stale. Only the answer is in
        // question, so no bound of the row's can end it.
        server.setDefaultResponse(TestHttpResponse::ok("B42 <begin><operators>5</operators>"));
        const int before = server.requestCount();
        const auto patient = makeHelpdeskNetwork(Never, TlsPolicy{}, Never);
        if (client == QLatin1String("post")) {
            const PostResult next = FormPostClient(*patient).PostForm(post, LocalExchangeWait());
            QVERIFY(next.ok);
            QCOMPARE(next.body, QStringLiteral("B42 <begin><operators>5</operators>"));
        } else {
            QCOMPARE(ScannedFetchClient(*patient)
                         .FetchScanned(wireUrl(server.url(QString::fromLatin1(CountPath))), markers,
                                       LocalExchangeWait())
                         .text,
                     QStringLiteral("5"));
        }
        // Hops of a redirect loop may still be read meanwhile.
        QVERIFY(server.requestCount() > before);
    }

    // A server that keeps a head coming holds nothing of the program: each exchange given up lets its
    // connection go while the server still sends, and nothing waits for the reading of it, however many
    // exchanges were given up (a network thread held by such a head used to block the window for 5 s from
    // the fifth one on).
    void anEndlessHeadHoldsNothing()
    {
        EndlessHead flood;
        TestHttpServer sound;
        sound.setDefaultResponse(TestHttpResponse::ok("A17"));
        // The head's own bound ends each given-up exchange, or else the no-progress bound.
        const auto network = makeHelpdeskNetwork(300, TlsPolicy{}, Never);
        FormPostClient poster(*network);
        FormPost post;
        post.Action = QString::fromLatin1(AddPath);
        // How long the UI thread went without an event, for the record: waiting is what must not happen.
        QElapsedTimer sinceTick;
        qint64 longestGap = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [&] { longestGap = qMax(longestGap, sinceTick.restart()); });
        sinceTick.start();
        tick.start(10);

        for (int given = 1; given <= 8; ++given) {
            post.Server = HelpdeskSite::parse(flood.hostAndPort());
            const PostResult failed = poster.PostForm(post, LocalExchangeWait());
            QVERIFY(!failed.ok);
            QVERIFY2(!failed.failure.isEmpty(), "a failed exchange names its cause");
            QTRY_COMPARE_WITH_TIMEOUT(flood.openConnections(), 0, 30000);
        }
        post.Server = HelpdeskSite::parse(sound.hostAndPort());
        post.TimeOut = Never; // nothing but its answer may end it
        const PostResult answered = poster.PostForm(post, LocalExchangeWait());
        QVERIFY(answered.ok);
        QCOMPARE(answered.body, QStringLiteral("A17"));
        qInfo("longest time without a timer tick: %lld ms", longestGap);
    }

    // Over TLS a connection can be cut by anyone on the way, without the close_notify that ends a TLS
    // session: an answer with a length or chunks is whole only when all of it came, as over plain http, and
    // one without either only when the session ended with close_notify.
    void cutOverTls_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::addColumn<TestHttpResponse>("response");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("body");

        const QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nTRUNC\r\n";
        const QByteArray length = "HTTP/1.1 200 OK\r\nContent-Length: 12\r\n\r\nTRUNCATED-ID";
        const QByteArray lengthHead = "HTTP/1.1 200 OK\r\nContent-Length: 12\r\n\r\n";
        const QByteArray unframed = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nABCDE";
        for (const bool tls : {true, false}) {
            const QByteArray over = tls ? "TLS: " : "plain: ";
            QTest::newRow(over + "length, cut")
                << tls << raw(length, Behaviour::DropMidBody, lengthHead.size() + 5) << false << QString();
            QTest::newRow(over + "chunks, cut before the last")
                << tls << raw(chunked, Behaviour::DropMidBody, chunked.size()) << false << QString();
            QTest::newRow(over + "length, whole, then cut")
                << tls << raw(length, Behaviour::DropMidBody, length.size()) << true << "TRUNCATED-ID";
            QTest::newRow(over + "chunks, whole, then cut")
                << tls << raw(chunked + "0\r\n\r\n", Behaviour::DropMidBody, chunked.size() + 5) << true
                << "TRUNC";
            QTest::newRow(over + "103 before the answer")
                << tls << raw("HTTP/1.1 103 Early Hints\r\n\r\n" + length) << true << "TRUNCATED-ID";
            // Without a length or chunks, only TLS's close_notify shows that the body ended where the server
            // meant it to; over plain http a FIN does, a reset does not.
            QTest::newRow(over + "no length, closed in order") << tls << raw(unframed) << true << "ABCDE";
            QTest::newRow(over + "no length, bare close")
                << tls << raw(unframed, Behaviour::DropMidBody, unframed.size()) << !tls
                << (tls ? QString() : QStringLiteral("ABCDE"));
            QTest::newRow(over + "no length, reset")
                << tls << raw(unframed, Behaviour::ResetMidBody, unframed.size()) << false << QString();
        }
    }

    void cutOverTls()
    {
        QFETCH(bool, tls);
        QFETCH(TestHttpResponse, response);
        QFETCH(bool, ok);
        QFETCH(QString, body);
        const auto server = tls ? std::make_unique<TestHttpServer>(
                                      m_certificates.serverConfiguration(TestCertificates::Kind::Valid))
                                : std::make_unique<TestHttpServer>();
        server->setDefaultResponse(response);
        // Every row ends with the connection: no bound may pass first, however long a handshake takes.
        const auto network = makeHelpdeskNetwork(Never, m_certificates.trust(), Never);
        FormPostClient poster(*network);
        FormPost post;
        post.Server = HelpdeskSite::parse(server->url({}));
        post.Action = QString::fromLatin1(AddPath);

        const PostResult result = poster.PostForm(post, LocalExchangeWait());

        QCOMPARE(server->requestCount(), 1);
        QCOMPARE(result.ok, ok);
        QCOMPARE(result.body, body);
        if (!ok)
            QCOMPARE(result.failure, MC::ExchangeCut);
    }

private:
    TestCertificates m_certificates;
};

QTEST_GUILESS_MAIN(HostileServersTest)
#include "tst_hostileservers.moc"
