#include "helpdesk/FormPostClient.h"
#include "helpdesk/HelpdeskNetwork.h"
#include "helpdesk/ScannedFetchClient.h"
#include "helpdesk/WireUrl.h"
#include "TestHttpServer.h"

#include <QElapsedTimer>
#include <QTest>

#include <zlib.h>

using Behaviour = TestHttpResponse::Behaviour;

namespace {

const QByteArray AddPath = "/helpdesk/request_add.php";
const QByteArray CountPath = "/helpdesk/active_ops.php";
const QByteArray Answer = "<begin><operators>2</operators>";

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

} // namespace

// Misbehaving helpdesk servers against the real clients: what the user gets from each, and that
// nothing is left waiting afterwards (the exchange returned within its bound, the connection was let
// go, and the next exchange with a sound server gets its own answer).
class HostileServersTest : public QObject
{
    Q_OBJECT

private slots:
    void misbehaviour_data()
    {
        QTest::addColumn<QString>("client"); // "post" (the add post) or "fetch" (the poll and the count)
        QTest::addColumn<TestHttpResponse>("response");
        QTest::addColumn<int>("stallMs");
        QTest::addColumn<int>("overallMs");
        QTest::addColumn<bool>("ok");           // post only
        QTest::addColumn<QString>("text");      // post: the body; fetch: the scanned text
        QTest::addColumn<QString>("sendError"); // post only; "*": the system's words, whatever they are
        QTest::addColumn<int>("timedOutAfter"); // post only

        const auto post = [](const char* name, const TestHttpResponse& response, bool ok, const QString& text,
                             const QString& sendError = {}, int timedOutAfter = 0, int stallMs = 1000,
                             int overallMs = 3000) {
            QTest::newRow(name) << "post" << response << stallMs << overallMs << ok << text << sendError
                                << timedOutAfter;
        };
        const auto fetch = [](const char* name, const TestHttpResponse& response, const QString& text,
                              int stallMs = 1000, int overallMs = 3000) {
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
        // Each hop in time for the no-progress bound: only the overall bound, redirects included, ends it.
        const auto slowHop = [](const QByteArray& path) {
            TestHttpResponse hop = raw("HTTP/1.1 302 Found\r\nLocation: " + path +
                                       "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            hop.chunkSize = hop.raw.size();
            hop.chunkDelayMs = 300;
            return hop;
        };
        post("post: slow redirect loop", slowHop(AddPath), false, {}, {}, 0, 1000, 2000);
        fetch("fetch: slow redirect loop", slowHop(CountPath), {}, 1000, 2000);

        // Packed bodies are refused: nothing is unpacked, so nothing passes the bound.
        post("post: gzip unpacking to 9 MiB", okWith(gzipBomb(), "Content-Encoding", "gzip"), false, {});
        post("post: br", okWith("A17", "Content-Encoding", "br"), false, {});
        fetch("fetch: br", okWith(Answer, "Content-Encoding", "br"), {});
        fetch("fetch: gzip", okWith(Answer, "Content-Encoding", "gzip"), {});

        const QByteArray chunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
        // Qt reads a size that is no hex number as 0, the last chunk: an empty body, taken for no ID.
        post("post: chunk size not hex", raw(chunkedHead + "zz\r\nA17\r\n0\r\n\r\n"), true, {});
        // Qt skips what stands in place of the CRLF after a chunk.
        post("post: chunk without its CRLF", raw(chunkedHead + "3\r\nA17XX0\r\n\r\n"), true, "A17");
        fetch("fetch: chunk size not hex", raw(chunkedHead + "zz\r\n" + Answer + "\r\n0\r\n\r\n"), {});
        post("post: sound chunked", raw(chunkedHead + "3\r\nA17\r\n0\r\n\r\n"), true, "A17");

        // Qt reads a plain-http head one byte per system call, holding its network thread, and reports no
        // progress meanwhile: a head of megabytes ends at the no-progress bound, and the next exchange
        // (below) does not wait behind it.
        const QByteArray hugeHead = "HTTP/1.1 200 OK\r\nX-Big: " + QByteArray(4 * 1024 * 1024, 'a') + "\r\n";
        post("post: head of 4 MiB", raw(hugeHead + "Content-Length: 3\r\n\r\nA17"), false, {}, {}, 1000);
        fetch("fetch: head of 4 MiB",
              raw(hugeHead + "Content-Length: " + QByteArray::number(Answer.size()) + "\r\n\r\n" + Answer),
              {});

        // One byte a second for ever: the overall bound ends it (the no-progress bound, 2 s, never
        // passes between two bytes).
        const auto dripping = [](const QByteArray& start) {
            TestHttpResponse response = raw(start);
            response.dripEveryMs = 1000;
            return response;
        };
        const QByteArray longBody = "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n";
        post("post: body drips for ever", dripping(longBody + "A17"), false, {}, {}, 0, 2000, 3000);
        // What came before the bound is scanned, as any body that broke off.
        fetch("fetch: body drips for ever", dripping(longBody + Answer), "2", 2000, 3000);
        // Bytes of an unfinished head are no progress to Qt: the no-progress bound ends it first.
        post("post: head drips for ever", dripping("HTTP/1.1 200 OK\r\nX-Drip: "), false, {}, {}, 2000, 2000,
             3000);

        // Interim answers are never the answer, and nothing of them is left for the next exchange.
        const QByteArray interim =
            "HTTP/1.1 103 Early Hints\r\nLink: </x.css>\r\n\r\nHTTP/1.1 100 Continue\r\n\r\n"
            "HTTP/1.1 102 Processing\r\n\r\n";
        post("post: 1xx before the answer", raw(interim + "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nA17"),
             false, {});
        fetch("fetch: 1xx before the answer",
              raw(interim + "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(Answer.size()) +
                  "\r\n\r\n" + Answer),
              {});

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
        fetch("fetch: reset at once", TestHttpResponse::misbehaving(Behaviour::ResetAtOnce), {});
        post("post: no answer", TestHttpResponse::misbehaving(Behaviour::Stall), false, {}, {}, 1000);
        post("post: head never ends", raw(whole, Behaviour::StallMidBody, 20), false, {}, {}, 1000);
        fetch("fetch: no answer", TestHttpResponse::misbehaving(Behaviour::Stall), {});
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
        const auto network = makeHelpdeskNetwork(stallMs, HelpdeskTls{}, overallMs);
        FormPostClient poster(*network);
        ScannedFetchClient fetcher(*network);
        const ScanMarkers markers{"<begin>", "<operators>", "</operators>"};
        FormPost post;
        post.Server = server.hostAndPort();
        post.Action = QString::fromLatin1(AddPath);
        post.Items = {{"jmeno", "Jan"}};

        QElapsedTimer clock;
        clock.start();
        if (client == QLatin1String("post")) {
            QFETCH(bool, ok);
            QFETCH(QString, text);
            QFETCH(QString, sendError);
            QFETCH(int, timedOutAfter);
            const PostResult result = poster.PostForm(post);
            QCOMPARE(result.ok, ok);
            QCOMPARE(result.body, text);
            if (sendError == QLatin1String("*"))
                QVERIFY2(!result.sendError.isEmpty(), "no words for why the post failed");
            else
                QCOMPARE(result.sendError, sendError);
            QCOMPARE(result.sendTimedOutAfter, timedOutAfter);
        } else {
            QFETCH(QString, text);
            const ScanResult result =
                fetcher.FetchScanned(wireUrl(server.url(QString::fromLatin1(CountPath))), markers);
            QCOMPARE(result.text, text);
            QCOMPARE(result.found, !text.isEmpty());
        }
        const qint64 elapsed = clock.elapsed();
        // The overall bound, with room for a loaded machine.
        QVERIFY2(elapsed < overallMs + 2000, QByteArray::number(elapsed).constData());
        qInfo("ended after %lld ms", elapsed);

        QCOMPARE(other.connectionCount(), 0);
        // The client let go of a connection the server would feed for ever.
        if (response.dripEveryMs > 0)
            QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, 3000);

        // The next exchange with the same server gets its own answer, nothing stale.
        server.setDefaultResponse(TestHttpResponse::ok("B42 <begin><operators>5</operators>"));
        const int before = server.requestCount();
        if (client == QLatin1String("post")) {
            const PostResult next = poster.PostForm(post);
            QVERIFY(next.ok);
            QCOMPARE(next.body, QStringLiteral("B42 <begin><operators>5</operators>"));
        } else {
            QCOMPARE(fetcher.FetchScanned(wireUrl(server.url(QString::fromLatin1(CountPath))), markers).text,
                     QStringLiteral("5"));
        }
        // Hops of a redirect loop may still be read meanwhile.
        QVERIFY(server.requestCount() > before);
    }
};

QTEST_GUILESS_MAIN(HostileServersTest)
#include "tst_hostileservers.moc"
