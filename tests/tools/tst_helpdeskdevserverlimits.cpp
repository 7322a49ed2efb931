/*
 * Runs a real development server process for each test case and checks its limits from outside,
 * over HTTP and over the viewer port. Ordinary calls go through the shared HTTP client, while
 * tests that need half-sent, pipelined or idle connections write raw bytes themselves. A typical
 * test adds requests through the client scripts, changes them through the operator API and reads
 * the outcome back from the state JSON. Each test ends by expecting stop() to return 0, so a
 * server that breaks under the load fails the test even if its answers were right.
 */
#include "DevServerProcess.h"
#include "HttpTestClient.h"
#include "RawHttpClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

// What a hostile or careless client can make the development server hold or wait for.
namespace {

using Fields = QList<QPair<QString, QString>>;

// Guarded servers receive this through the environment. state() and api() send it on every call,
// so they work the same whether or not the server under test asks for a password.
const QByteArray password = "s3cret";

// The second argument is appended to eight of the nine fields and the first fills jmeno alone.
// With 1014 extra bytes the longest of the eight, ip, comes to 8 + 1014 = 1022 bytes, just under
// the 1024 that a field may hold.
QByteArray addBody(const QByteArray& jmeno = "Jan", const QByteArray& others = QByteArray())
{
    return "ip=10.0.0.7" + others + "&jmeno=" + jmeno + "&firma=" + others + "&jazyk=cz" + others +
           "&verze=5.2" + others + "&organizace=x" + others + "&licence=L" + others + "&system=D" + others +
           "&poznamka=" + others;
}

// The result ends in CRLF because get() puts the blank line straight after its headers argument.
// Without it, the header would run into the end of the head.
QByteArray authorization(const QByteArray& scheme, const QByteArray& secret)
{
    return "Authorization: " + scheme + ' ' + ("op:" + secret).toBase64() + "\r\n";
}

// Asking for the connection to be closed lets a raw client take the closing as the end of the
// answer. Extra headers must each bring their own CRLF.
QByteArray get(const QByteArray& path, const QByteArray& headers = QByteArray())
{
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + headers + "\r\n";
}

} // namespace

// No server outlives its test, so limits filled up by one test cannot disturb the next and the
// tests can run in any order or alone.
class HelpdeskDevServerLimitsTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one of the same name plus _data and runs the test once for
    // each row, so the two names must change together.
    void bodiesAreRefusedBeforeBuffering_data();
    void bodiesAreRefusedBeforeBuffering();
    void storeIsBoundedInBytes();
    void onlyTheNewestEndedRequestsAreKept();
    void waitingRequestsExpireUnlessPolled();
    void postsFromWebPagesAreRefused();
    void consoleIsShownInPages();
    void slowConnectionsTimeOut_data();
    void slowConnectionsTimeOut();
    void scriptsServedAtConnectionCap();
    void pipelinedRequestsAnsweredInOrder();
    void viewerConnectionsAreCapped();
    void viewerLinksOnlyLiveTokens_data();
    void viewerLinksOnlyLiveTokens();
    void passwordCheck_data();
    void passwordCheck();
    void repeatedFailuresSlowDownOneAddressOnly();

private:
    bool start(DevServerProcess& server, const QStringList& arguments = {}, bool guarded = false);
    // Returns the id the server answered with, or an empty string for any status but 200. Tests
    // that care about the exact refusal post directly instead.
    QString addRequest(DevServerProcess& server, const QByteArray& body = addBody());
    // Gives an empty object if the answer is not a JSON object, so lookups in it yield empty
    // strings and empty arrays instead of failing here.
    QJsonObject state(DevServerProcess& server)
    {
        return QJsonDocument::fromJson(m_http
                                           .get(server.url(QStringLiteral("/api/state")),
                                                {{"Authorization", "Basic " + ("op:" + password).toBase64()}})
                                           .body)
            .object();
    }
    // Fetches the whole state afresh on every call, so the result is a snapshot and must be asked
    // for again after each change.
    QJsonObject request(DevServerProcess& server, const QString& id);
    // Polls as the waiting client would. This is not a plain read: polling is what keeps a waiting
    // request from expiring.
    QByteArray confirm(DevServerProcess& server, const QString& id);
    // Returns only the HTTP status. The fields are taken by value because the token is added to
    // them.
    int api(DevServerProcess& server, const QString& action, Fields fields);

    HttpTestClient m_http;
};

bool HelpdeskDevServerLimitsTest::start(DevServerProcess& server, const QStringList& arguments, bool guarded)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A password set in the shell that runs the tests would otherwise be inherited and turn
    // unguarded servers into guarded ones.
    environment.remove(QStringLiteral("HELPDESK_DEVSERVER_PASSWORD"));
    if (guarded)
        environment.insert(QStringLiteral("HELPDESK_DEVSERVER_PASSWORD"), QString::fromLatin1(password));
    return server.start(arguments, environment);
}

QString HelpdeskDevServerLimitsTest::addRequest(DevServerProcess& server, const QByteArray& body)
{
    const HttpResult result = m_http.post(server.script(QStringLiteral("request_add.php")), body);
    return result.status == 200 ? QString::fromLatin1(result.body) : QString();
}

QJsonObject HelpdeskDevServerLimitsTest::request(DevServerProcess& server, const QString& id)
{
    // The ids are compared one by one over the whole list, ended requests included. An id the
    // server no longer keeps gives an empty object.
    for (const QJsonValue& item : state(server)[QStringLiteral("requests")].toArray()) {
        if (item.toObject().value(QStringLiteral("id")).toString() == id)
            return item.toObject();
    }
    return {};
}

QByteArray HelpdeskDevServerLimitsTest::confirm(DevServerProcess& server, const QString& id)
{
    QUrl url = server.script(QStringLiteral("request_confirm.php"));
    url.setQuery(QStringLiteral("id=") + id);
    return m_http.get(url).body;
}

int HelpdeskDevServerLimitsTest::api(DevServerProcess& server, const QString& action, Fields fields)
{
    // The token comes from the state of this very server, read just before the post, since each
    // test talks to a new process.
    fields.prepend({QStringLiteral("token"), state(server)[QStringLiteral("token")].toString()});
    return m_http
        .postForm(server.url(QStringLiteral("/api/") + action), fields,
                  {{"Authorization", "Basic " + ("op:" + password).toBase64()}})
        .status;
}

void HelpdeskDevServerLimitsTest::bodiesAreRefusedBeforeBuffering_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("guarded");
    QTest::addColumn<bool>("chunked");

    // Each path is tried with both framings, which makes six rows. An announced length can be
    // refused from the head alone, while a chunked body shows its size only as it arrives.
    for (const bool chunked : {false, true}) {
        const char* framing = chunked ? "chunked" : "announced 300 MiB";
        QTest::addRow("script, %s", framing) << QByteArray("/helpdesk/request_add.php") << false << chunked;
        // The server has a password here and the request carries none, yet the expected answer is
        // still 413: the size is judged whether or not the sender has logged in.
        QTest::addRow("operators without password, %s", framing)
            << QByteArray("/api/operators") << true << chunked;
        QTest::addRow("unknown path, %s", framing) << QByteArray("/nowhere") << false << chunked;
    }
}

void HelpdeskDevServerLimitsTest::bodiesAreRefusedBeforeBuffering()
{
    QFETCH(QByteArray, path);
    QFETCH(bool, guarded);
    QFETCH(bool, chunked);

    DevServerProcess server;
    QVERIFY2(start(server, {}, guarded), qPrintable(server.errorOutput()));
    RawHttpClient client;
    QVERIFY(client.connectTo(server.httpPort()));
    // The announced length is 300 * 1024 * 1024 = 314572800 bytes, but no body byte follows it. A
    // server that waited for the body would never answer.
    const QByteArray head = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                            (chunked ? QByteArray("Transfer-Encoding: chunked\r\n")
                                     : QByteArray("Content-Length: 314572800\r\n")) +
                            "Content-Type: application/x-www-form-urlencoded\r\n\r\n";
    QVERIFY(client.send(head));
    int status = 0;
    qsizetype sent = 0;
    if (chunked) {
        // Far more than the bound, a chunk at a time; the answer must come long before the end.
        const QByteArray chunk = "4000\r\n" + QByteArray(0x4000, 'a') + "\r\n";
        // A status of 0 means no answer yet. All 256 chunks of 0x4000 bytes would make 4 MiB, so
        // the loop ends even if the server never refuses. A failed send also ends it, as the
        // server may already have closed the connection.
        for (int i = 0; i < 256 && status == 0 && client.send(chunk); ++i) {
            sent += 0x4000;
            status = client.waitForStatus(10);
        }
        // The loop can end on a failed send or on its last chunk before the answer has been read,
        // so a longer wait follows.
        if (status == 0)
            status = client.waitForStatus(20000);
    } else {
        status = client.waitForStatus(20000);
    }
    QCOMPARE(status, 413);
    // 1 MiB is 64 chunks of 16 KiB. With an announced length nothing is counted, and the check
    // holds with 0.
    QVERIFY2(sent <= 1024 * 1024, qPrintable(QString::number(sent)));
    QVERIFY(client.waitForClosed(20000));
    // One refused sender must not stop the server from answering others.
    QCOMPARE(m_http.get(server.script(QStringLiteral("active_ops.php"))).status, 200);
    QCOMPARE(server.stop(), 0);
}

void HelpdeskDevServerLimitsTest::storeIsBoundedInBytes()
{
    DevServerProcess server;
    QVERIFY2(start(server), qPrintable(server.errorOutput()));
    // One byte over the limit for a single field. The loop below sends a jmeno of exactly 1024
    // bytes, which must be accepted, so both sides of the boundary are covered.
    QCOMPARE(
        m_http.post(server.script(QStringLiteral("request_add.php")), addBody(QByteArray(1025, 'x'))).status,
        413);

    // Nine full fields each: the store fills up long before the count of waiting requests would.
    const QByteArray full = QByteArray(1024, 'x');
    QStringList ids;
    int refusedAt = -1;
    for (int i = 0; i < 400 && refusedAt < 0; ++i) {
        const HttpResult result = m_http.post(server.script(QStringLiteral("request_add.php")),
                                              addBody(full, QByteArray(1014, 'y')));
        if (result.status == 503)
            refusedAt = i;
        else if (result.status == 200)
            ids.append(QString::fromLatin1(result.body));
        else
            QFAIL(qPrintable(QString::number(result.status)));
    }
    // If nothing is refused in 400 tries, refusedAt is still -1 and fails here. Otherwise it
    // equals the number accepted: a refusal at index 60 means that 0 to 59 went in.
    QVERIFY2(refusedAt > 50, qPrintable(QString::number(refusedAt)));
    // The refused request must leave no entry behind.
    QCOMPARE(state(server)[QStringLiteral("requests")].toArray().size(), ids.size());

    // Ended requests make room for new ones.
    for (const QString& id : std::as_const(ids))
        m_http.post(server.script(QStringLiteral("request_delete_id.php")), "id=" + id.toLatin1());
    // As many requests of the same size must fit again as did the first time, which shows that
    // ended ones give back all the room they took.
    for (int i = 0; i < refusedAt; ++i)
        QVERIFY(!addRequest(server, addBody(full, QByteArray(1014, 'y'))).isEmpty());
    QCOMPARE(server.stop(), 0);
}

void HelpdeskDevServerLimitsTest::onlyTheNewestEndedRequestsAreKept()
{
    // The server's bound on ended requests kept as history.
    const int endedKept = 200;
    DevServerProcess server;
    QVERIFY2(start(server), qPrintable(server.errorOutput()));
    // A live request is never forgotten, however old.
    const QString live = addRequest(server);
    QVERIFY(!live.isEmpty());
    QStringList ended;
    // Each request is ended before the next is added, so the order of ending is the order of
    // adding and the expected remainder is known exactly.
    for (int i = 0; i < endedKept + 15; ++i) {
        ended.append(addRequest(server));
        QVERIFY(!ended.last().isEmpty());
        QCOMPARE(
            m_http
                .post(server.script(QStringLiteral("request_delete_id.php")), "id=" + ended.last().toLatin1())
                .status,
            200);
    }

    QStringList kept;
    for (const QJsonValue& item : state(server)[QStringLiteral("requests")].toArray())
        kept.append(item.toObject().value(QStringLiteral("id")).toString());
    // Of 215 ended requests mid(15) leaves the last 200, indexes 15 to 214. The comparison also
    // fixes the order of the list: oldest first, with the live request still in front.
    QCOMPARE(kept, QStringList{live} + ended.mid(ended.size() - endedKept));
    QCOMPARE(request(server, live)[QStringLiteral("state")].toString(), QStringLiteral("waiting"));
    QCOMPARE(server.stop(), 0);
}

void HelpdeskDevServerLimitsTest::waitingRequestsExpireUnlessPolled()
{
    DevServerProcess server;
    QVERIFY2(start(server, {QStringLiteral("--expire-after"), QStringLiteral("0.5")}),
             qPrintable(server.errorOutput()));
    const QString forgotten = addRequest(server);
    const QString polled = addRequest(server);
    // The comma expression polls one request on every try and then looks at the other. Reading the
    // state does not count as a poll, or the forgotten request would never expire. The outer
    // parentheses keep the macro from taking the comma as a separator between its arguments.
    QTRY_VERIFY_WITH_TIMEOUT((confirm(server, polled),
                              request(server, forgotten)[QStringLiteral("state")].toString() == "expired"),
                             20000);
    QCOMPARE(request(server, polled)[QStringLiteral("state")].toString(), QStringLiteral("waiting"));
    QVERIFY(!request(server, forgotten)[QStringLiteral("ended")].isNull());
    // Its client, should it come back, stops waiting instead of polling for ever.
    QCOMPARE(confirm(server, forgotten), QByteArray("<begin><parametry>disconnected</parametry>"));
    // An operator can no longer accept an expired request; the conflict is reported as 409.
    QCOMPARE(api(server, QStringLiteral("accept"), {{QStringLiteral("id"), forgotten}}), 409);
    QCOMPARE(server.stop(), 0);
}

void HelpdeskDevServerLimitsTest::postsFromWebPagesAreRefused()
{
    DevServerProcess server;
    QVERIFY2(start(server), qPrintable(server.errorOutput()));
    const HttpResult result = m_http.post(server.script(QStringLiteral("request_add.php")), addBody(),
                                          {{"Origin", "http://evil.example"}});
    QCOMPARE(result.status, 403);
    QVERIFY(result.body.contains("<!DOCTYPE"));
    QCOMPARE(state(server)[QStringLiteral("requests")].toArray().size(), 0);
    // The same body without the Origin header is accepted, so it was the header that caused the
    // refusal.
    QVERIFY(!addRequest(server).isEmpty());
    QCOMPARE(server.stop(), 0);
}

void HelpdeskDevServerLimitsTest::consoleIsShownInPages()
{
    DevServerProcess server;
    QVERIFY2(start(server), qPrintable(server.errorOutput()));
    // Every '<' becomes the entity &lt; in the page, which makes the length of a shown text easy
    // to measure below.
    const QByteArray markup = QByteArray(1024, '<');
    QStringList ids;
    for (int i = 0; i < 130; ++i)
        ids.append(addRequest(server, addBody(markup)));
    // Leaves 130 - 70 = 60 waiting requests and 70 ended ones. That is below the 200 ended
    // requests the server keeps, so none has been dropped when the rows are counted.
    for (int i = 0; i < 70; ++i)
        QCOMPARE(api(server, QStringLiteral("refuse"), {{QStringLiteral("id"), ids.at(i)}}), 200);

    // Counts the table rows whose class begins with the given kind. It returns -1, which matches
    // no expected count, if more than 200 escaped characters stand in a row.
    const auto rows = [&](const QString& path, const QString& kind) {
        QUrl url = server.url(QStringLiteral("/"));
        url.setQuery(path);
        const QByteArray body = m_http.get(url).body;
        // Long texts are cut short, so no cell carries a whole 1,024-character field.
        if (body.contains(QByteArray("&lt;").repeated(201)))
            return -1;
        return int(QString::fromUtf8(body).count(QStringLiteral("<tr class=\"") + kind));
    };
    // Pages hold 50 rows and are numbered from 0, and no query means page 0 of both lists. Page 1
    // then has the remaining 60 - 50 = 10 waiting and 70 - 50 = 20 ended requests.
    QCOMPARE(rows(QString(), QStringLiteral("request")), 50);
    QCOMPARE(rows(QString(), QStringLiteral("history")), 50);
    QCOMPARE(rows(QStringLiteral("waiting=1&history=1"), QStringLiteral("request")), 10);
    QCOMPARE(rows(QStringLiteral("waiting=1&history=1"), QStringLiteral("history")), 20);
    // A page past the end is empty rather than an error or a repeat of the last page.
    QCOMPARE(rows(QStringLiteral("waiting=5"), QStringLiteral("request")), 0);
    QCOMPARE(server.stop(), 0);
}

void HelpdeskDevServerLimitsTest::slowConnectionsTimeOut_data()
{
    QTest::addColumn<QByteArray>("opening");
    QTest::addColumn<QByteArray>("trickle"); // sent a byte at a time after the opening

    QTest::newRow("silent") << QByteArray() << QByteArray();
    // The request is complete and answered, but with keep-alive the server has to close the
    // connection by its own timeout.
    QTest::newRow("idle after an answer")
        << get("/helpdesk/active_ops.php").replace("close", "keep-alive") << QByteArray();
    // The header line is never finished, so the head stays incomplete however many bytes arrive.
    QTest::newRow("head trickling in") << QByteArray("GET /helpdesk/active_ops.php HTTP/1.1\r\n")
                                       << QByteArray("X-Slow: ").append(QByteArray(400, 'a'));
    // At most 400 of the 500 announced bytes are ever sent, so the body cannot become complete and
    // only the timeout can end the wait.
    QTest::newRow("body trickling in")
        << QByteArray("POST /helpdesk/request_add.php HTTP/1.1\r\nHost: x\r\nContent-Length: 500\r\n\r\n")
        << QByteArray(400, 'a');
}

void HelpdeskDevServerLimitsTest::slowConnectionsTimeOut()
{
    QFETCH(QByteArray, opening);
    QFETCH(QByteArray, trickle);

    DevServerProcess server;
    QVERIFY2(start(server, {QStringLiteral("--timeout"), QStringLiteral("0.5")}),
             qPrintable(server.errorOutput()));
    RawHttpClient client;
    QVERIFY(client.connectTo(server.httpPort()));
    if (!opening.isEmpty())
        QVERIFY(client.send(opening));
    // A byte every 20 ms keeps the connection busy, yet the request must arrive whole in time.
    qsizetype sent = 0;
    // The wait for closing also sets the pace. Sending all 400 bytes would take about 8 seconds,
    // far longer than the server should allow.
    while (sent < trickle.size() && !client.waitForClosed(20)) {
        // The result is ignored because the server may close between the wait and the send; the
        // next wait then ends the loop.
        client.send(trickle.mid(sent, 1));
        ++sent;
    }
    QVERIFY(client.waitForClosed(20000));
    // Bytes left over prove that the server closed while data was still coming in. A timer
    // restarted by every byte would have let the whole trickle through.
    QVERIFY2(trickle.isEmpty() || sent < trickle.size(), qPrintable(QString::number(sent)));
    QCOMPARE(server.stop(), 0);
}

void HelpdeskDevServerLimitsTest::scriptsServedAtConnectionCap()
{
    DevServerProcess server;
    QVERIFY2(start(server, {QStringLiteral("--max-connections"), QStringLiteral("8")}),
             qPrintable(server.errorOutput()));
    std::vector<std::unique_ptr<RawHttpClient>> idle;
    // With 20 silent connections against a cap of 8, a server that simply turned newcomers away
    // would leave the scripts below unanswered.
    for (int i = 0; i < 20; ++i) {
        idle.push_back(std::make_unique<RawHttpClient>());
        QVERIFY(idle.back()->connectTo(server.httpPort()));
    }
    for (int i = 0; i < 10; ++i) {
        QByteArray answer;
        QCOMPARE(RawHttpClient::exchange(server.httpPort(), get("/helpdesk/active_ops.php"), {}, &answer),
                 200);
        QVERIFY(answer.endsWith("<begin><operators>0</operators>"));
    }
    // The idle crowd made room: no more than the cap of them can still be open.
    int open = 0;
    // A client counts as open if its connection does not close within the short wait.
    for (const auto& client : idle)
        open += client->waitForClosed(50) ? 0 : 1;
    QVERIFY2(open <= 8, qPrintable(QString::number(open)));
    QCOMPARE(server.stop(), 0);
}

void HelpdeskDevServerLimitsTest::pipelinedRequestsAnsweredInOrder()
{
    DevServerProcess server;
    QVERIFY2(start(server), qPrintable(server.errorOutput()));
    RawHttpClient client;
    QVERIFY(client.connectTo(server.httpPort()));
    // Both requests go out in one send. The HEAD request does not ask for closing, so the
    // connection must stay open for the GET, whose Connection: close then marks the end of all
    // answers.
    QVERIFY(client.send("HEAD /helpdesk/active_ops.php HTTP/1.1\r\nHost: x\r\n\r\n" +
                        get("/helpdesk/active_ops.php")));
    QVERIFY(client.waitForClosed(20000));
    const QByteArray received = client.received();
    QCOMPARE(received.count("HTTP/1.1 200 OK\r\n"), 2);
    // The HEAD answer has a length but no body; only the GET answer carries one.
    QCOMPARE(received.count("<begin>"), 1);
    // The only body stands at the very end, right after a blank line, so the GET was answered
    // second.
    QVERIFY2(received.endsWith("\r\n\r\n<begin><operators>0</operators>"), received.constData());
    QCOMPARE(server.stop(), 0);
}

void HelpdeskDevServerLimitsTest::viewerConnectionsAreCapped()
{
    DevServerProcess server;
    QVERIFY2(start(server), qPrintable(server.errorOutput()));
    // 32 connections that have not greeted yet are held; one more is closed at once.
    std::vector<std::unique_ptr<RawHttpClient>> peers;
    for (int i = 0; i < 33; ++i) {
        peers.push_back(std::make_unique<RawHttpClient>());
        QVERIFY(peers.back()->connectTo(server.viewerPort()));
    }
    // The newest connection is the one turned away. The oldest must still be open, so nobody is
    // pushed out to make room for it.
    QVERIFY(peers.back()->waitForClosed(20000));
    QVERIFY(!peers.front()->waitForClosed(100));
    QCOMPARE(server.stop(), 0);
}

void HelpdeskDevServerLimitsTest::viewerLinksOnlyLiveTokens_data()
{
    QTest::addColumn<QByteArray>("greeting"); // TOKEN stands for the request's token
    QTest::addColumn<bool>("linked");
    QTest::addColumn<QString>("shown");

    QTest::newRow("live token") << QByteArray("PENDRIX TOKEN\n") << true << "PENDRIX TOKEN";
    QTest::newRow("no token") << QByteArray("PENDRIX hello\n") << false << "PENDRIX hello";
    QTest::newRow("token of a withdrawn request")
        << QByteArray("PENDRIX STALE\n") << false << "PENDRIX STALE";
    // Control bytes appear as \x and two hex digits, a backslash is doubled and the line ending is
    // dropped. The token links even though it follows other text in the line.
    QTest::newRow("control bytes shown escaped")
        << QByteArray("\x1b[31mX\x07\x7f\\ TOKEN\r\n") << true << "\\x1b[31mX\\x07\\x7f\\\\ TOKEN";
    // Nothing is sent, so only the timeout ends the connection; its session is still listed, with
    // an empty first line.
    QTest::newRow("silent") << QByteArray() << false << "";
}

void HelpdeskDevServerLimitsTest::viewerLinksOnlyLiveTokens()
{
    QFETCH(QByteArray, greeting);
    QFETCH(bool, linked);
    QFETCH(QString, shown);

    DevServerProcess server;
    QVERIFY2(start(server, {QStringLiteral("--timeout"), QStringLiteral("0.5")}),
             qPrintable(server.errorOutput()));
    const QString stale = addRequest(server);
    const QString id = addRequest(server);
    QCOMPARE(api(server, QStringLiteral("accept"), {{QStringLiteral("id"), stale}}), 200);
    QCOMPARE(api(server, QStringLiteral("accept"), {{QStringLiteral("id"), id}}), 200);
    // The token is what follows the first slash of the parameters. It is read while the request is
    // still accepted, and the request is withdrawn only afterwards.
    const QString staleToken =
        request(server, stale)[QStringLiteral("parameters")].toString().section(u'/', 1);
    m_http.post(server.script(QStringLiteral("request_delete_id.php")), "id=" + stale.toLatin1());

    // The parameters the client receives and passes on: the viewer's address and the token.
    const QString parameters = request(server, id)[QStringLiteral("parameters")].toString();
    // The viewer's address is escaped so that its dots match only dots. The token's alphabet has
    // no slash, which keeps the split at the first slash unambiguous.
    QVERIFY2(
        QRegularExpression(
            QStringLiteral("^%1/[A-Za-z0-9_-]{22}$").arg(QRegularExpression::escape(server.viewerLine())))
            .match(parameters)
            .hasMatch(),
        qPrintable(parameters));
    QCOMPARE(confirm(server, id), "<begin><parametry>ok;" + parameters.toLatin1() + "</parametry>");
    const QByteArray token = parameters.section(u'/', 1).toLatin1();
    // Tokens differ on every run, so the placeholders are filled in only now, in both the greeting
    // and the text expected on the console. Rows without a placeholder stay as they are.
    greeting.replace("TOKEN", token).replace("STALE", staleToken.toLatin1());
    shown.replace(QStringLiteral("TOKEN"), QString::fromLatin1(token))
        .replace(QStringLiteral("STALE"), staleToken);

    RawHttpClient peer;
    QVERIFY(peer.connectTo(server.viewerPort()));
    if (!greeting.isEmpty())
        QVERIFY(peer.send(greeting));
    if (linked) {
        // The greeting is handled in the server's own time, so the state is polled until it
        // changes.
        QTRY_COMPARE_WITH_TIMEOUT(request(server, id)[QStringLiteral("state")].toString(),
                                  QStringLiteral("connected"), 20000);
        QVERIFY(!peer.waitForClosed(100));
    } else {
        QVERIFY(peer.waitForClosed(20000));
        // A peer that fails to link must leave the live request as it was, ready for the right
        // viewer.
        QCOMPARE(request(server, id)[QStringLiteral("state")].toString(), QStringLiteral("accepted"));
    }
    // This peer is the only viewer connection made to this server, so the first session is its
    // own.
    const QJsonObject session = state(server)[QStringLiteral("sessions")].toArray().first().toObject();
    QCOMPARE(session[QStringLiteral("firstLine")].toString(), shown);
    QCOMPARE(session[QStringLiteral("request")].toString(), linked ? id : QString());
    QCOMPARE(server.stop(), 0);
}

void HelpdeskDevServerLimitsTest::passwordCheck_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<int>("status");

    // The scheme name counts in any letter case, as HTTP has it, while the password must match
    // exactly.
    QTest::newRow("Basic") << authorization("Basic", password) << 200;
    QTest::newRow("basic") << authorization("basic", password) << 200;
    QTest::newRow("BASIC") << authorization("BASIC", password) << 200;
    QTest::newRow("other scheme") << authorization("Bearer", password) << 401;
    // The wrong passwords differ from the right one by a single character, changed, missing or
    // added, so comparing only a prefix or only the length would be noticed.
    QTest::newRow("wrong, same length") << authorization("Basic", "s3creT") << 401;
    QTest::newRow("shorter") << authorization("Basic", "s3cre") << 401;
    QTest::newRow("longer") << authorization("Basic", "s3crets") << 401;
    QTest::newRow("empty") << authorization("Basic", "") << 401;
    QTest::newRow("none") << QByteArray() << 401;
}

void HelpdeskDevServerLimitsTest::passwordCheck()
{
    QFETCH(QByteArray, header);
    QFETCH(int, status);

    DevServerProcess server;
    QVERIFY2(start(server, {}, true), qPrintable(server.errorOutput()));
    QCOMPARE(RawHttpClient::exchange(server.httpPort(), get("/", header)), status);
    QCOMPARE(server.stop(), 0);
}

void HelpdeskDevServerLimitsTest::repeatedFailuresSlowDownOneAddressOnly()
{
    DevServerProcess server;
    QVERIFY2(start(server, {}, true), qPrintable(server.errorOutput()));
    const QHostAddress guesser(QStringLiteral("127.0.0.1"));
    // Both addresses are loopback, so one machine can play two clients that the server tells apart
    // by their source address.
    const QHostAddress operatorAddress(QStringLiteral("127.0.0.2"));
    const QByteArray right = get("/", authorization("Basic", password));
    const QByteArray wrong = get("/", authorization("Basic", "guess"));

    int failures = 0;
    QByteArray answer;
    // Counts the 401 answers up to the first other status. The limit of 20 ends the loop if the
    // server never starts to block.
    while (failures < 20 && RawHttpClient::exchange(server.httpPort(), wrong, guesser, &answer) == 401)
        ++failures;
    // At least three mistakes must be forgiven before the block begins, and it must begin before
    // the twentieth.
    QVERIFY2(failures >= 3 && failures < 20, qPrintable(QString::number(failures)));
    // Now even the right password is not looked at from that address, for a while...
    QCOMPARE(RawHttpClient::exchange(server.httpPort(), right, guesser, &answer), 429);
    QVERIFY2(answer.contains("\r\nRetry-After: "), answer.constData());
    // ...while another address gets in at once.
    QCOMPARE(RawHttpClient::exchange(server.httpPort(), right, operatorAddress), 200);
    // Retries until the block has run out. The attempts made meanwhile must not prolong it without
    // end, or this would time out.
    QTRY_COMPARE_WITH_TIMEOUT(RawHttpClient::exchange(server.httpPort(), right, guesser), 200, 20000);
    QCOMPARE(server.stop(), 0);
}

// Supplies a main() without a GUI application, so no display is needed. The .moc file has to be
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(HelpdeskDevServerLimitsTest)
#include "tst_helpdeskdevserverlimits.moc"
