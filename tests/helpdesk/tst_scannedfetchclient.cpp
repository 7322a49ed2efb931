/*
 * Runs fetches against a local HTTP server and checks the text found between three markers in the
 * reply, together with the found flag. Every test starts with a fresh server, client, URL and
 * marker set from init, while one network with very long time bounds serves the whole run. A test
 * scripts the server's answer first, then calls fetch, which waits for the exchange to end and
 * reads the current m_url and m_markers. Cases in which the server falls silent use a second
 * client on a network with a short bound, as nothing else would end them.
 */
#include "control/LocalExchangeWait.h"
#include "helpdesk/HelpdeskNetwork.h"
#include "helpdesk/ScannedFetchClient.h"
#include "helpdesk/WireUrl.h"
#include "TestHttpServer.h"
#include "UnderWine.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>

using Behaviour = TestHttpResponse::Behaviour;

namespace {

const QByteArray Answer = "<begin><operators>2</operators>";
// Bounds no test run reaches: a fetch ends with its answer unless a case sets a bound on purpose.
constexpr int Never = 600000;

// A body of `size` bytes whose markers each straddle a 4096-byte boundary.
QByteArray straddlingBody(qsizetype size)
{
    // Each replacement is as long as the bytes it covers, so the body keeps its size. <begin>
    // fills 4093 to 4099, <operators> 8187 to 8197, the value 8198 to 8201 and the end marker 8202
    // to 8213; size must therefore be at least 8214.
    QByteArray body(size, '.');
    body.replace(4096 - 3, 7, "<begin>");
    body.replace(8192 - 5, 11, "<operators>");
    body.replace(8192 + 6, 4, "ab\xF8z");
    body.replace(8192 + 10, 12, "</operators>");
    return body;
}

// The pause between pieces makes it likely that the client gets them in separate reads, so that a
// marker cut in two really has to be joined again.
TestHttpResponse inPieces(const QByteArray& body, int pieceSize)
{
    TestHttpResponse response = TestHttpResponse::ok(body);
    response.chunkSize = pieceSize;
    response.chunkDelayMs = 5;
    return response;
}

} // namespace

class ScannedFetchClientTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<HelpdeskNetwork> m_network;
    std::unique_ptr<TestHttpServer> m_server;
    // Declared after the network it is built on, and so destroyed before it.
    std::unique_ptr<ScannedFetchClient> m_client;
    QString m_url;
    ScanMarkers m_markers;

    ScanResult fetch() { return m_client->FetchScanned(wireUrl(m_url), m_markers, LocalExchangeWait()); }

    // A failing QCOMPARE returns from this helper only: the test is marked as failed, but its
    // caller runs on.
    void expect(const ScanResult& result, const QString& text, bool found)
    {
        QCOMPARE(result.text, text);
        QCOMPARE(result.found, found);
    }

private slots:
    void initTestCase() { m_network = makeHelpdeskNetwork(Never, TlsPolicy{}, Never); }

    // Qt Test calls this before each test function and each data row, so request counts, routes
    // and hooks do not carry over.
    void init()
    {
        m_server = std::make_unique<TestHttpServer>();
        m_client = std::make_unique<ScannedFetchClient>(*m_network);
        m_url = m_server->url("/helpdesk/active_ops.php");
        m_markers = {"<begin>", "<operators>", "</operators>"};
    }

    void theWholeRequest()
    {
        m_server->setDefaultResponse(TestHttpResponse::ok(Answer));

        expect(fetch(), "2", true);

        QCOMPARE(m_server->requestCount(), 1);
        const TestHttpRequest& request = m_server->lastRequest();
        QVERIFY2(request.raw.startsWith("GET /helpdesk/active_ops.php HTTP/1.1\r\n"), request.head());
        QCOMPARE(request.header("User-Agent"), QByteArray("WebData"));
        QVERIFY(request.body.isEmpty());
        // Exactly these, in this order: the cache headers come from always asking the server, and nothing
        // else about the workstation (its locale) goes out.
        QStringList names;
        for (const auto& header : request.headers)
            names.append(QString::fromLatin1(header.first));
        QCOMPARE(names, QStringList({"Host", "Cache-Control", "Pragma", "User-Agent", "Connection",
                                     "Accept-Encoding"}));
        QCOMPARE(request.header("Cache-Control"), QByteArray("no-cache"));
        QCOMPARE(request.header("Connection"), QByteArray("close"));
        // The body is searched as it arrives, and a compressed one would hide the markers;
        // identity asks for plain bytes.
        QCOMPARE(request.header("Accept-Encoding"), QByteArray("identity"));
    }

    // Markers in the body are not enough: 200, 201 and 500 are scanned, while 404 and 503 give
    // nothing although they carry the same answer.
    void theStatusDecides_data()
    {
        QTest::addColumn<TestHttpResponse>("response");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("found");
        QTest::newRow("200") << TestHttpResponse::ok(Answer) << "2" << true;
        // The text "moved" is served only at the redirect's target, so it proves that the redirect
        // was followed.
        QTest::newRow("302 then 200") << TestHttpResponse::redirect("/moved") << "moved" << true;
        QTest::newRow("404 with markers") << TestHttpResponse::html(404, Answer) << "" << false;
        QTest::newRow("500 with markers") << TestHttpResponse::html(500, Answer) << "2" << true;
        QTest::newRow("500 without markers")
            << TestHttpResponse::html(500, "<html>oops</html>") << "" << false;
        QTest::newRow("503 with markers") << TestHttpResponse::withStatus(503, Answer) << "" << false;
        QTest::newRow("201 with markers") << TestHttpResponse::withStatus(201, Answer) << "2" << true;
        QTest::newRow("200 empty body") << TestHttpResponse::ok({}) << "" << false;
        QTest::newRow("200 without markers") << TestHttpResponse::ok("<begin>") << "" << false;
    }

    void theStatusDecides()
    {
        QFETCH(TestHttpResponse, response);
        QFETCH(QString, text);
        QFETCH(bool, found);
        m_server->route("/helpdesk/active_ops.php", response);
        m_server->route("/moved", TestHttpResponse::ok("<begin><operators>moved</operators>"));

        expect(fetch(), text, found);
    }

    void theScan_data()
    {
        QTest::addColumn<TestHttpResponse>("response");
        QTest::addColumn<QStringList>("markers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("found");
        const QStringList abb{"<a>", "<b>", "</b>"};
        QTest::newRow("first from after first")
            << TestHttpResponse::ok("x<b>1</b><a>y<b>2</b>z<b>3</b>") << abb << "2" << true;
        QTest::newRow("empty between") << TestHttpResponse::ok("<a><b></b>") << abb << "" << true;
        QTest::newRow("case-sensitive") << TestHttpResponse::ok("<A><b>2</b>") << abb << "" << false;
        QTest::newRow("markers before first") << TestHttpResponse::ok("<b>2</b><a>") << abb << "" << false;
        // An empty marker finds nothing, even between two others that are present.
        QTest::newRow("empty marker")
            << TestHttpResponse::ok("<a><b>2</b>") << QStringList{"<a>", "", "</b>"} << "" << false;
        QTest::newRow("untrimmed, undecoded")
            << TestHttpResponse::ok("<a><b> &amp;\r\n</b>") << abb << " &amp;\r\n"
            << true;
        // The byte 9E is ž in windows-1250, so the marker and the body must be compared in the
        // same encoding. The d is written \x64 because a plain d would be read as a further hex
        // digit of \xE1.
        QTest::newRow("windows-1250 text and markers")
            << TestHttpResponse::ok("<\x9E><b>\x9E\xE1\x64n\xFD</b>") << QStringList{"<ž>", "<b>", "</b>"}
            << "žádný" << true;
        const QStringList ops{"<begin>", "<operators>", "</operators>"};
        // The first piece ends in "<be" and the second in "<oper", so a scan of single pieces
        // would miss both markers.
        QTest::newRow("10000 bytes in 4096-byte pieces")
            << inPieces(straddlingBody(10000), 4096) << ops << "abřz" << true;
        // The same body without the cuts: a failure in the row above alone points to the joining
        // of pieces.
        QTest::newRow("10000 bytes at once")
            << TestHttpResponse::ok(straddlingBody(10000)) << ops << "abřz" << true;
    }

    void theScan()
    {
        QFETCH(TestHttpResponse, response);
        QFETCH(QStringList, markers);
        QFETCH(QString, text);
        QFETCH(bool, found);
        m_server->setDefaultResponse(response);
        m_markers = {markers.at(0), markers.at(1), markers.at(2)};

        expect(fetch(), text, found);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<TestHttpResponse>("response");
        QTest::addColumn<QString>("text");
        // Longer than the 1000 bytes sent before a break, so the markers are wholly missing when
        // it comes first and wholly there when it comes last.
        const QByteArray tail(3000, 't');
        // The response is not used in this row and the next, as no request reaches the server; the
        // failure name selects the setup in failures.
        QTest::newRow("refused") << "refused" << TestHttpResponse() << "";
        QTest::newRow("unresolvable") << "unresolvable" << TestHttpResponse() << "";
        QTest::newRow("reset before the head")
            << "" << TestHttpResponse::misbehaving(Behaviour::ResetAtOnce) << "";
        QTest::newRow("no answer") << "" << TestHttpResponse::misbehaving(Behaviour::Stall) << "";
        QTest::newRow("reset before the markers")
            << "" << TestHttpResponse::misbehaving(Behaviour::ResetMidBody, tail + Answer, 1000) << "";
        // Its closing marker is what makes a value whole.
        QTest::newRow("reset inside the closing marker")
            << "" << TestHttpResponse::misbehaving(Behaviour::ResetMidBody, Answer + tail, Answer.size() - 6)
            << "";
        // The answer takes 31 bytes, so the 1000 that arrive hold it complete with its end marker.
        QTest::newRow("reset after the markers: what arrived is scanned")
            << "" << TestHttpResponse::misbehaving(Behaviour::ResetMidBody, Answer + tail, 1000) << "2";
        QTest::newRow("stall after the markers: what arrived is scanned")
            << "" << TestHttpResponse::misbehaving(Behaviour::StallMidBody, Answer + tail, 1000) << "2";
        // The markers stand at the very start, yet nothing is found: a body over the limit is
        // dropped whole, not scanned up to it.
        QTest::newRow("announced over 8 MiB")
            << "" << TestHttpResponse::ok(Answer + QByteArray(8 << 20, 'o')) << "";
        TestHttpResponse unannounced = TestHttpResponse::ok(Answer + QByteArray(8 << 20, 'o'));
        // With no announced length, the excess shows only by counting the bytes as they come in.
        unannounced.contentLength = false;
        QTest::newRow("over 8 MiB, no length") << "" << unannounced << "";
    }

    void failures()
    {
        QFETCH(QString, failure);
        QFETCH(TestHttpResponse, response);
        QFETCH(QString, text);
        m_server->setDefaultResponse(response);
        if (failure == "refused")
            m_server->stopListening();
        // Names under .invalid are reserved never to resolve, so this fails in the lookup, before
        // any connection.
        if (failure == "unresolvable")
            m_url = QStringLiteral("http://helpdesk.telvora.invalid/helpdesk/active_ops.php");
        // Only a bound ends a server that falls silent; under Wine a reset is silence too, as Wine never
        // reports it.
        const bool reset =
            response.behaviour == Behaviour::ResetAtOnce || response.behaviour == Behaviour::ResetMidBody;
        const bool silent = response.behaviour == Behaviour::Stall ||
                            response.behaviour == Behaviour::StallMidBody || (reset && runningUnderWine());
        const auto bounded = makeHelpdeskNetwork(1000);
        // The short bound is kept to the silent rows; on the others a busy machine could run into
        // it and fail for the wrong reason.
        ScannedFetchClient client(silent ? *bounded : *m_network);

        // Found can be derived from the text because no row here expects an empty value that was
        // found.
        expect(client.FetchScanned(wireUrl(m_url), m_markers, LocalExchangeWait()), text, !text.isEmpty());
    }

    void exactly8MiBIsScanned()
    {
        // Padding and answer add up to 8388608 bytes, so the limit itself is still allowed. The
        // answer comes last, and is found only if the body is read to its end.
        m_server->setDefaultResponse(
            TestHttpResponse::ok(QByteArray((8 << 20) - Answer.size(), ' ') + Answer));
        expect(fetch(), "2", true);
    }

    // Both fetches use the same client, so a "2" kept from the first would show up in the second.
    void aFailedRunAfterAGoodOneFindsNothing()
    {
        m_server->setDefaultResponse(TestHttpResponse::ok(Answer));
        expect(fetch(), "2", true);
        m_server->stopListening();
        expect(fetch(), "", false);
    }

    void aNestedFetchReturnsItsOwnResult_data()
    {
        QTest::addColumn<bool>("sameClient");
        QTest::newRow("same client") << true;
        QTest::newRow("another client") << false;
    }

    void aNestedFetchReturnsItsOwnResult()
    {
        QFETCH(bool, sameClient);
        ScannedFetchClient other(*m_network);
        ScannedFetchClient& innerClient = sameClient ? *m_client : other;
        m_server->route("/outer", TestHttpResponse::ok("<begin><operators>outer</operators>"));
        m_server->route("/inner", TestHttpResponse::ok("<begin><operators>inner</operators>"));
        // Holds back the reply to /outer, so the outer fetch is still waiting when the inner one
        // starts.
        m_server->holdAnswers(true);
        ScanResult inner;
        // The inner fetch starts from a timer while the outer one waits for its answer, as a poll tick would.
        m_server->onRequest = [&](const TestHttpRequest& request) {
            // The hook also sees the request for /inner; without this test that one would start
            // yet another fetch.
            if (request.path() != "/outer")
                return;
            // The zero timer lets the hook return first; the inner fetch then runs from the event
            // loop in which the outer one waits.
            QTimer::singleShot(0, this, [&] {
                // Must come before the inner fetch, whose own answer would otherwise be held as
                // well. The outer answer stays held until releaseHeld, so the inner fetch ends
                // first, and a result shared by both calls would be mixed up.
                m_server->holdAnswers(false);
                inner = innerClient.FetchScanned(wireUrl(m_server->url("/inner")), m_markers,
                                                 LocalExchangeWait());
                m_server->releaseHeld();
            });
        };
        m_url = m_server->url("/outer");

        const ScanResult outer = fetch();

        QCOMPARE(inner.text, QStringLiteral("inner"));
        QCOMPARE(outer.text, QStringLiteral("outer"));
        QCOMPARE(m_server->requestCount(), 2);
    }

    void quittingEndsTheExchangeAsAFailure()
    {
        m_server->setDefaultResponse(TestHttpResponse::ok(Answer));
        expect(fetch(), "2", true);
        m_server->setDefaultResponse(TestHttpResponse::misbehaving(Behaviour::Stall));
        // Quits only once the request has arrived, so the exchange is certainly under way when the
        // loops are told to end.
        m_server->onRequest = [](const TestHttpRequest&) {
            QCoreApplication::exit(0);
        };
        // A bound of 60000 ms is far off, so the wait is ended by the exit and not by the time
        // limit.
        const auto patientNetwork = makeHelpdeskNetwork(60000);
        ScannedFetchClient patientClient(*patientNetwork);
        // Starts as a success, so the check at the end fails if the fetch never returns a result.
        ScanResult result{true, QStringLiteral("unset")};
        // The fetch has to start inside exec, since exit acts on running event loops. Its own wait
        // is nested in that loop, so result is set before exec returns.
        QTimer::singleShot(0, this, [&] {
            result = patientClient.FetchScanned(wireUrl(m_url), m_markers, LocalExchangeWait());
        });
        QCoreApplication::exec();

        // One request is from the good fetch and one from the stalled fetch, which shows that the
        // second was really sent before it failed.
        QCOMPARE(m_server->requestCount(), 2);
        expect(result, "", false);
    }
};

QTEST_GUILESS_MAIN(ScannedFetchClientTest)
#include "tst_scannedfetchclient.moc"
