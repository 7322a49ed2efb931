/*
 * Runs FormPostClient over real connections to an HTTP server in the same process, and checks both
 * the bytes it sends and the PostResult it returns. PostForm() returns only when the exchange is
 * over, but LocalExchangeWait keeps events running meanwhile, which the timer and quit cases rely
 * on. A result is either ok with a decoded body, or not ok with an empty one. `failure` then holds
 * the cause for the log, and `sendError` is filled for failures before the answer's head but stays
 * empty for those after it. An exchange ended by quitting leaves both empty.
 */
#include "control/LocalExchangeWait.h"
#include "control/MessageCatalogue.h"
#include "helpdesk/FormPostClient.h"
#include "helpdesk/HelpdeskNetwork.h"
#include "TestHttpServer.h"
#include "UnderWine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

using Behaviour = TestHttpResponse::Behaviour;

namespace {

// Bounds no test run reaches: a post ends with its answer unless a case sets its own bound on purpose.
constexpr int Never = 600000;

} // namespace

class FormPostClientTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<HelpdeskNetwork> m_network;
    std::unique_ptr<TestHttpServer> m_server;
    // Built on *m_network and declared after it, so it is destroyed first.
    std::unique_ptr<FormPostClient> m_client;
    FormPost m_post;

    // The site and the path are separate fields of the post. The server string may carry a port
    // and a scheme, which HelpdeskSite::parse() takes apart.
    void pointAt(const QString& server, const QString& action)
    {
        m_post.Server = HelpdeskSite::parse(server);
        m_post.Action = action;
    }

private slots:
    // Made once and shared by the cases. One that needs a short bound sets TimeOut on its own post
    // instead of changing the network.
    void initTestCase() { m_network = makeHelpdeskNetwork(Never, TlsPolicy{}, Never); }

    // Runs before every test function and every data row, so each starts with its own server,
    // whose request and connection counts begin at zero.
    void init()
    {
        m_server = std::make_unique<TestHttpServer>();
        m_client = std::make_unique<FormPostClient>(*m_network);
        // Drops the Items, TimeOut and Agent of the row before; a leftover short TimeOut could end
        // a later exchange early.
        m_post = FormPost();
        pointAt(m_server->hostAndPort(), QStringLiteral("/helpdesk/request_add.php"));
    }

    void theWholeRequest()
    {
        m_server->route("/helpdesk/request_add.php", TestHttpResponse::ok("A17\r\n"));
        m_post.Items = {{"jmeno", "Jan Novák"}, {"firma", "Novák & syn"}};

        const PostResult result = m_client->PostForm(m_post, LocalExchangeWait());

        QVERIFY(result.ok);
        QCOMPARE(result.body, QStringLiteral("A17\r\n"));
        QCOMPARE(m_server->requestCount(), 1);
        const TestHttpRequest& request = m_server->lastRequest();
        // The request line carries the path alone, not the whole URL. On a mismatch the head
        // received is printed.
        QVERIFY2(request.raw.startsWith("POST /helpdesk/request_add.php HTTP/1.1\r\n"), request.head());
        QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        // The post sets no Agent, so this is the default.
        QCOMPARE(request.header("User-Agent"), QByteArray("WebPost"));
        // The port belongs in Host because the test server does not listen on 80.
        QCOMPARE(request.header("Host"), m_server->hostAndPort().toLatin1());
        const QByteArray body = "jmeno=Jan+Nov%E1k&firma=Nov%E1k+%26+syn";
        QCOMPARE(request.body, body);
        // Counts the encoded bytes, 39 here, not the characters of the values: "á" is one
        // character but takes three bytes as %E1.
        QCOMPARE(request.header("Content-Length"), QByteArray::number(body.size()));
        QVERIFY2(!request.hasHeader("Accept") && !request.hasHeader("Referer"), request.head());
        // Exactly these, in this order: nothing else about the workstation (its locale) goes out.
        QStringList names;
        for (const auto& header : request.headers)
            names.append(QString::fromLatin1(header.first));
        QCOMPARE(names, QStringList({"Host", "User-Agent", "Content-Type", "Connection", "Accept-Encoding",
                                     "Content-Length"}));
        // A connection of its own, and the body as it is.
        QCOMPARE(request.header("Connection"), QByteArray("close"));
        QCOMPARE(request.header("Accept-Encoding"), QByteArray("identity"));
        QVERIFY(result.sendError.isEmpty());
    }

    void anEmptyListSendsNoContent()
    {
        m_server->route("/helpdesk/request_add.php", TestHttpResponse::ok("x"));
        QVERIFY(m_client->PostForm(m_post, LocalExchangeWait()).ok);
        // With no fields the length is still sent, as 0, and so is the content type.
        QCOMPARE(m_server->lastRequest().header("Content-Length"), QByteArray("0"));
        QCOMPARE(m_server->lastRequest().header("Content-Type"),
                 QByteArray("application/x-www-form-urlencoded"));
        QVERIFY(m_server->lastRequest().body.isEmpty());
    }

    void theReplyIsDecodedFromWindows1250()
    {
        // The three bytes are "ř", "ž" and "á" in windows-1250. The space also ends the last
        // escape, since a hex escape runs on for as long as hex digits follow.
        m_server->route("/helpdesk/request_add.php", TestHttpResponse::ok("\xF8\x9E\xE1 ID"));
        QCOMPARE(m_client->PostForm(m_post, LocalExchangeWait()).body, QStringLiteral("řžá ID"));
    }

    // The status plays no part in success; what counts is that the body arrives whole.
    void anyStatusWithAWholeBodySucceeds_data()
    {
        QTest::addColumn<TestHttpResponse>("response");
        QTest::addColumn<QString>("body");
        const QByteArray page = "<!DOCTYPE html><html>Not here</html>";
        QTest::newRow("200") << TestHttpResponse::ok("A17") << "A17";
        QTest::newRow("404 page") << TestHttpResponse::html(404, page) << QString::fromLatin1(page);
        QTest::newRow("500 page") << TestHttpResponse::html(500, page) << QString::fromLatin1(page);
        // An empty body is a success too, so a caller must look at `ok` and not at the body.
        QTest::newRow("200 empty") << TestHttpResponse::ok({}) << "";
        QTest::newRow("200 without length") << [] {
            TestHttpResponse response = TestHttpResponse::ok("closes");
            // The end of the connection then marks the end of the body, and must not be taken for
            // a cut.
            response.contentLength = false;
            return response;
        }() << "closes";
        QTest::newRow("slow body") << [] {
            TestHttpResponse response = TestHttpResponse::ok(QByteArray(20000, 'x'));
            // Seven pieces, six of 3000 bytes and one of 2000, so the body has to be put together
            // from several reads.
            response.chunkSize = 3000;
            response.chunkDelayMs = 20;
            return response;
        }() << QString(20000, 'x');
        // Longer in all than the stall bound of 2 s (set below), but never silent for that long.
        QTest::newRow("slow body outlasting the bound") << [] {
            TestHttpResponse response = TestHttpResponse::ok(QByteArray(20, 's'));
            response.chunkSize = 1;
            // Twenty single bytes 150 ms apart take about 3 s, beyond the 2 s bound, but no
            // silence comes near it. A bound on the total time would fail this row.
            response.chunkDelayMs = 150;
            return response;
        }() << QString(20, 's');
    }

    void anyStatusWithAWholeBodySucceeds()
    {
        QFETCH(TestHttpResponse, response);
        QFETCH(QString, body);
        m_server->route("/helpdesk/request_add.php", response);
        // Only the slow rows get the short bound; the others keep the one no run reaches.
        if (response.chunkDelayMs > 0)
            m_post.TimeOut = 2000;

        const PostResult result = m_client->PostForm(m_post, LocalExchangeWait());

        QVERIFY(result.ok);
        QCOMPARE(result.body, body);
        QVERIFY(result.sendError.isEmpty());
    }

    void theServerMayGiveItsPort_data()
    {
        // Whichever form is used, the request must carry the same Host header, without the scheme.
        QTest::addColumn<QString>("server"); // %1: the test server's port
        QTest::newRow("host:port") << "127.0.0.1:%1";
        QTest::newRow("http://host:port") << "http://127.0.0.1:%1";
        QTest::newRow("scheme in capitals") << "HTTP://127.0.0.1:%1";
    }

    void theServerMayGiveItsPort()
    {
        QFETCH(QString, server);
        m_server->route("/helpdesk/request_add.php", TestHttpResponse::ok("ok"));
        pointAt(server.arg(m_server->port()), QStringLiteral("/helpdesk/request_add.php"));

        // No separate check of `ok` is needed: a failed exchange has an empty body and would not
        // match.
        QCOMPARE(m_client->PostForm(m_post, LocalExchangeWait()).body, QStringLiteral("ok"));
        QCOMPARE(m_server->requestCount(), 1);
        QCOMPARE(m_server->lastRequest().header("Host"), m_server->hostAndPort().toLatin1());
    }

    void aSendFailureSaysWhy_data()
    {
        QTest::addColumn<QString>("failure");
        // The exact sendError expected. Empty means that any text will do, and in the "stall" row
        // it is the bound in milliseconds.
        QTest::addColumn<QString>("text");
        QTest::newRow("refused") << "refused" << MessageCatalogue::ExchangeRefused;
        QTest::newRow("unresolvable") << "unresolvable" << MessageCatalogue::ExchangeHostNotFound;
        QTest::newRow("reset before the head") << "reset"
                                               << "";
        QTest::newRow("no answer") << "stall"
                                   << "1000";
    }

    void aSendFailureSaysWhy()
    {
        QFETCH(QString, failure);
        QFETCH(QString, text);
        // The post already points at the server's port; once nobody listens there, the connection
        // is refused.
        if (failure == "refused")
            m_server->stopListening();
        // The top-level domain .invalid is reserved and never resolves, so the lookup fails on any
        // network.
        if (failure == "unresolvable")
            pointAt(QStringLiteral("helpdesk.telvora.invalid"), QStringLiteral("/helpdesk/request_add.php"));
        if (failure == "reset") {
            m_server->setDefaultResponse(TestHttpResponse::misbehaving(Behaviour::ResetAtOnce));
            // Wine never reports the reset: only a bound ends the wait there.
            if (runningUnderWine())
                m_post.TimeOut = 2000;
        }
        if (failure == "stall") {
            // The request gets no answer at all, so only the bound of 1000 ms below ends the wait.
            m_server->setDefaultResponse(TestHttpResponse::misbehaving(Behaviour::Stall));
            m_post.TimeOut = 1000;
        }
        m_post.Items = {{"id", "A17"}};

        const PostResult result = m_client->PostForm(m_post, LocalExchangeWait());

        QVERIFY(!result.ok);
        QVERIFY(result.body.isEmpty());
        // Here the bound comes back as a number beside the text, so 1000 has to show up in both.
        if (failure == "stall") { // the bound that passed, for the caller's own words
            QCOMPARE(QString::number(result.sendTimedOutAfter), text);
            QCOMPARE(result.failure, MessageCatalogue::SendTimedOut.arg(text));
            return;
        }
        // Under Wine the client never hears of the reset and waits for the bound instead; Windows and Linux
        // report it.
        if (failure == "reset" && runningUnderWine())
            QEXPECT_FAIL("", "Wine does not report a connection reset before the answer", Abort);
        // The wording for a reset is not pinned, only that there is one.
        if (text.isEmpty())
            QVERIFY(!result.sendError.isEmpty());
        else
            QCOMPARE(result.sendError, text);
        QCOMPARE(result.failure, result.sendError); // the box's words go to the log too
    }

    // No box, but the cause for the log.
    void aFailureAfterTheHeadIsNoSendError_data()
    {
        namespace MC = MessageCatalogue;
        QTest::addColumn<TestHttpResponse>("response");
        QTest::addColumn<QString>("failure");
        // Longer than the part sent before the server breaks off, so the answer ends with its head
        // read and its body incomplete.
        const QByteArray body(5000, 'b');
        QTest::newRow("reset mid-body")
            << TestHttpResponse::misbehaving(Behaviour::ResetMidBody, body, 1000) << MC::ExchangeCut;
        QTest::newRow("closed mid-body")
            << TestHttpResponse::misbehaving(Behaviour::CloseMidBody, body, 1000) << MC::ExchangeCut;
        // The 1000 in the expected text is the TimeOut that the test sets for this row, not the
        // server's argument.
        QTest::newRow("stall mid-body") << TestHttpResponse::misbehaving(Behaviour::StallMidBody, body, 1000)
                                        << MC::ExchangeBodyTimedOut.arg(1000);
        // One byte over the limit: 8,388,609. With the length announced, the head alone already
        // shows it.
        QTest::newRow("announced over 8 MiB")
            << TestHttpResponse::ok(QByteArray(8 * 1024 * 1024 + 1, 'o')) << MC::ExchangeBodyTooLarge;
        // Nothing announces the size here, so the limit can only be noticed by counting the bytes
        // as they arrive.
        QTest::newRow("over 8 MiB, no length") << [] {
            TestHttpResponse response = TestHttpResponse::ok(QByteArray(8 * 1024 * 1024 + 1, 'o'));
            response.contentLength = false;
            return response;
        }() << MC::ExchangeBodyTooLarge;
        // The test server is addressed as 127.0.0.1. "localhost" may be the same machine, but it
        // is another host name and therefore elsewhere.
        QTest::newRow("redirect to another host")
            << TestHttpResponse::redirect("http://localhost:1/helpdesk/request_add.php")
            << MC::ExchangeRedirectElsewhere;
        // The body is plain text; the header alone gets it refused.
        QTest::newRow("packed") << TestHttpResponse::ok("A17").withHeader("Content-Encoding", "gzip")
                                << MC::ExchangePacked;
        QTest::newRow("broken chunks")
            << TestHttpResponse::ok("zz\r\nA17\r\n0\r\n\r\n").withHeader("Transfer-Encoding", "chunked")
            << MC::ExchangeBodyMalformed;
    }

    void aFailureAfterTheHeadIsNoSendError()
    {
        QFETCH(TestHttpResponse, response);
        QFETCH(QString, failure);
        // Set as the default response instead of a route, so it answers whatever path is asked
        // for.
        m_server->setDefaultResponse(response);
        if (response.behaviour == Behaviour::StallMidBody)
            m_post.TimeOut = 1000;

        const PostResult result = m_client->PostForm(m_post, LocalExchangeWait());

        QVERIFY(!result.ok);
        QVERIFY(result.body.isEmpty());
        // This is what separates these cases from aSendFailureSaysWhy(): the cause appears in
        // `failure` only.
        QVERIFY(result.sendError.isEmpty());
        QCOMPARE(result.failure, failure);
    }

    // A value that would end its header line early could add headers, or a request, of its own: such a
    // request is refused whole, before any connection is made.
    void aHeaderThatWouldEndItsLineIsNeverSent_data()
    {
        QTest::addColumn<QString>("agent");
        QTest::newRow("CR LF") << "WebPost\r\nX-Injected: 1";
        QTest::newRow("LF") << "WebPost\nX-Injected: 1";
        QTest::newRow("CR") << "WebPost\rX-Injected: 1";
        // A plain literal as in the rows above would end at the NUL, so the string is put together
        // around a QChar(0).
        QTest::newRow("NUL") << QString(QStringLiteral("WebPost") + QChar(0) + QStringLiteral("1"));
    }

    void aHeaderThatWouldEndItsLineIsNeverSent()
    {
        QFETCH(QString, agent);
        m_server->setDefaultResponse(TestHttpResponse::ok("A17"));
        // Agent becomes the User-Agent header, so its text would land in the head of the request.
        m_post.Agent = agent;

        const PostResult result = m_client->PostForm(m_post, LocalExchangeWait());

        QVERIFY(!result.ok);
        QCOMPARE(result.sendError, MessageCatalogue::ExchangeRequestRefused);
        QCOMPARE(result.failure, result.sendError);
        // Counts connections, not requests, so even one opened and dropped without a byte would
        // show.
        QCOMPARE(m_server->connectionCount(), 0);
    }

    // The limit is inclusive: 8,388,608 bytes pass, while one more is refused in the cases above.
    // The size in characters is the same, because windows-1250 has one byte for each.
    void exactly8MiBIsAccepted()
    {
        m_server->setDefaultResponse(TestHttpResponse::ok(QByteArray(8 * 1024 * 1024, 'o')));
        const PostResult result = m_client->PostForm(m_post, LocalExchangeWait());
        QVERIFY(result.ok);
        QCOMPARE(result.body.size(), 8 * 1024 * 1024);
    }

    // The answer is held until a timer has fired three times, so the exchange can finish only if
    // timers run inside PostForm(). A wait that blocked them would hang here, as the bound is out
    // of reach.
    void timersRunWhileTheExchangeWaits()
    {
        m_server->holdAnswers(true);
        int ticks = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [&] {
            // Equality, not >=, so the answer is released once although the timer keeps ticking
            // until the test ends.
            if (++ticks == 3)
                m_server->releaseHeld();
        });
        // No tick can come before PostForm() runs events, so the response set on the next line is
        // in place in time.
        tick.start(10);
        m_server->setDefaultResponse(TestHttpResponse::ok("late"));

        QCOMPARE(m_client->PostForm(m_post, LocalExchangeWait()).body, QStringLiteral("late"));
        QVERIFY(ticks >= 3);
    }

    void quittingEndsTheExchangeAsAFailure_data()
    {
        // False: the quit comes when the server has received the request. True: it comes before
        // PostForm() starts, which must then notice a loop that is already ending.
        QTest::addColumn<bool>("quitFirst");
        QTest::newRow("quit while waiting") << false;
        QTest::newRow("started after quit") << true;
    }

    void quittingEndsTheExchangeAsAFailure()
    {
        QFETCH(bool, quitFirst);
        // The server never answers, so only the quit or the time-out can end the exchange.
        m_server->setDefaultResponse(TestHttpResponse::misbehaving(Behaviour::Stall));
        m_server->onRequest = [](const TestHttpRequest&) {
            QCoreApplication::exit(0);
        };
        // A network of its own with a bound of 60 s, long enough to tell a quit from a time-out in
        // the last check.
        const auto patientNetwork = makeHelpdeskNetwork(60000);
        FormPostClient patientClient(*patientNetwork);
        // Starts as a success with filler texts, so the checks below fail if PostForm() never ran.
        PostResult result{true, QStringLiteral("unset"), {}, 0, QStringLiteral("unset")};
        QElapsedTimer clock;
        // Run as the program does, inside the application's loop, which exit() leaves.
        QTimer::singleShot(0, this, [&] {
            if (quitFirst)
                QCoreApplication::exit(0);
            clock.start();
            result = patientClient.PostForm(m_post, LocalExchangeWait());
        });
        // The exchange runs inside the timer's slot, and exec() cannot return before that slot
        // has. `result` is therefore set by the time it is checked.
        QCoreApplication::exec();

        QVERIFY(!result.ok);
        QVERIFY(result.body.isEmpty());
        QVERIFY(result.sendError.isEmpty());
        QVERIFY2(result.failure.isEmpty(), "an exchange given up is no failure of the server's");
        // Half of the 60 s bound: far more than a quit needs, yet out of reach for an exchange
        // that sat out its time-out.
        QVERIFY2(clock.elapsed() < 30000, "the exchange waited for its time-out");
    }
};

// Provides the QCoreApplication whose loop the exchanges and the quit case run in, without needing
// a display.
QTEST_GUILESS_MAIN(FormPostClientTest)
#include "tst_formpostclient.moc"
