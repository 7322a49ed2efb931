/*
 * Runs the real server binary and checks it from outside: the scripts the workstation client
 * calls, the operator console and its JSON API, viewer connections, command-line options, password
 * and TLS. Each test row gets its own server from init(), and cleanup() requires that it exits
 * with 0. A typical test creates a request with addRequest(), answers it through api() or a
 * console form, then compares what the client would read from confirm() with what request() finds
 * in the server's state. The password and TLS tests start a second server of their own, and
 * refusedOptions() starts the binary directly.
 */
#include "DevServerProcess.h"
#include "HttpTestClient.h"
#include "TestCertificates.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <sys/stat.h>

namespace {

using Fields = QList<QPair<QString, QString>>;

// A complete add request as the workstation program encodes it (windows-1250 bytes, %XX escaped).
QByteArray addBody(const QByteArray& jmeno = "Jan+Nov%E1k")
{
    // The name goes in exactly as given, without being escaped, so a row can pass encoded bytes or
    // a broken escape. The nine fields here make a complete request; empty ones are present but
    // have no value.
    return "ip=10.0.0.7&jmeno=" + jmeno +
           "&firma=&jazyk=cz&verze=5.2&organizace=Nov%E1k+%26+syn&licence=L-1&system=Debian&poznamka=";
}

// Writes the files' contents one after the other into path.
bool writeConcatenation(const QString& path, const QStringList& parts)
{
    // Gives false when a part cannot be opened or the result is not written in full, so a caller
    // does not go on with half a file.
    QByteArray bytes;
    for (const QString& part : parts) {
        QFile file(part);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        bytes += file.readAll();
    }
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

// The comparison includes the JSON type: requests are found by a string ID, sessions by a number.
// When nothing matches, the empty object makes later lookups yield empty values, so a polling
// caller can simply try again.
QJsonObject findById(const QJsonArray& items, const QJsonValue& id)
{
    for (const QJsonValue& item : items) {
        if (item.toObject().value(QStringLiteral("id")) == id)
            return item.toObject();
    }
    return {};
}

} // namespace

class HelpdeskDevServerTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all the tests and their data functions, so the certificate files exist by
    // the time rows are built from their paths.
    void initTestCase();
    // This and cleanup() run around each data row, not just each test function. Rows therefore
    // start with no requests, no operators and session numbers from the beginning.
    void init();
    void cleanup();

    void acceptanceHandsOutConnectParameters();
    void refusalAnswersDisconnected();
    void withdrawalEndsUpInHistory_data();
    void withdrawalEndsUpInHistory();
    void activeOperatorsFollowsDuty();
    void addDecodesWindows1250Forms_data();
    void addDecodesWindows1250Forms();
    void malformedPostsAreRefused_data();
    void malformedPostsAreRefused();
    void unknownIdsNeverLookAnswered_data();
    void unknownIdsNeverLookAnswered();
    void consoleActionsNeedTokenAndPost();
    void viewerSessionEnds_data();
    void viewerSessionEnds();

    void refusedOptions_data();
    void refusedOptions();
    void passwordGuardsConsoleButNotScripts();
    void tlsServesScriptsAndConsole_data();
    void tlsServesScriptsAndConsole();

private:
    QString addRequest(const QByteArray& body = addBody());
    QByteArray confirm(const QString& id);
    // Fetches the state anew on each call, so two calls in a row can see different states. It
    // works on the server from init() and sends no password.
    QJsonObject state() { return m_http.json(m_server->url(QStringLiteral("/api/state"))); }
    QJsonObject request(const QString& id)
    {
        return findById(state()[QStringLiteral("requests")].toArray(), id);
    }
    HttpResult api(const QString& action, Fields fields);

    // Replaced in init() for each row. Destroying the old object stops its process if cleanup()
    // has not already done so.
    std::unique_ptr<DevServerProcess> m_server;
    HttpTestClient m_http;
    TestCertificates m_certificates;
};

void HelpdeskDevServerTest::initTestCase()
{
    QVERIFY(m_certificates.make());
}

void HelpdeskDevServerTest::init()
{
    m_server = std::make_unique<DevServerProcess>();
    QVERIFY2(m_server->start(), qPrintable(m_server->errorOutput()));
}

void HelpdeskDevServerTest::cleanup()
{
    // A clean exit also tells that the sanitizers found nothing in the server.
    QCOMPARE(m_server->stop(), 0);
}

// Anything but status 200 gives an empty ID, so an error page cannot be mistaken for one.
QString HelpdeskDevServerTest::addRequest(const QByteArray& body)
{
    const HttpResult result = m_http.post(m_server->script(QStringLiteral("request_add.php")), body);
    if (result.status != 200)
        return {};
    return QString::fromLatin1(result.body);
}

// Asks for the answer the way the client polls for it and returns the raw body, whatever the
// status was.
QByteArray HelpdeskDevServerTest::confirm(const QString& id)
{
    QUrl url = m_server->script(QStringLiteral("request_confirm.php"));
    url.setQuery(QStringLiteral("id=") + id);
    return m_http.get(url).body;
}

// The token is read from the current state before each call, because a new server may use a
// different one. The fields are taken by value, so adding the token does not touch the caller's
// list.
HttpResult HelpdeskDevServerTest::api(const QString& action, Fields fields)
{
    fields.prepend({QStringLiteral("token"), state()[QStringLiteral("token")].toString()});
    return m_http.postForm(m_server->url(QStringLiteral("/api/") + action), fields);
}

// Follows a request from waiting to accepted, first with the default viewer address and then with
// one the operator gives, and checks that a later refusal cannot change the answer.
void HelpdeskDevServerTest::acceptanceHandsOutConnectParameters()
{
    const QString id = addRequest();
    // The client takes the whole body as the ID and puts it into a query unescaped.
    QVERIFY2(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]{22,}$")).match(id).hasMatch(), qPrintable(id));
    // The fields are identical, so the two IDs differ only because the server makes a new one for
    // each request.
    QVERIFY(addRequest() != id);
    // Empty parameters tell the client to keep waiting. The tag is there from the start and its
    // content is what changes.
    QCOMPARE(confirm(id), QByteArray("<begin><parametry></parametry>"));
    QCOMPARE(request(id)[QStringLiteral("state")].toString(), QStringLiteral("waiting"));

    // No address is sent here, so the server has to fill in its own viewer address.
    QCOMPARE(api(QStringLiteral("accept"), {{QStringLiteral("id"), id}}).status, 200);
    // The viewer's address, then the token its viewer connection must show.
    const QString parameters = request(id)[QStringLiteral("parameters")].toString();
    QVERIFY2(parameters.startsWith(m_server->viewerLine() + u'/'), qPrintable(parameters));
    QCOMPARE(confirm(id), "<begin><parametry>ok;" + parameters.toLatin1() + "</parametry>");
    QCOMPARE(request(id)[QStringLiteral("state")].toString(), QStringLiteral("accepted"));

    const QString other = addRequest();
    QCOMPARE(api(QStringLiteral("accept"),
                 {{QStringLiteral("id"), other}, {QStringLiteral("parameters"), "10.1.2.3::5501"}})
                 .status,
             200);
    const QString otherParameters = request(other)[QStringLiteral("parameters")].toString();
    QVERIFY2(otherParameters.startsWith(QStringLiteral("10.1.2.3::5501/")), qPrintable(otherParameters));
    // section() with index 1 takes the part after the first slash. Two requests must not share a
    // token, or a viewer connection could not be matched to its request.
    QVERIFY(otherParameters.section(u'/', 1) != parameters.section(u'/', 1));
    QCOMPARE(confirm(other), "<begin><parametry>ok;" + otherParameters.toLatin1() + "</parametry>");
    // An answered request cannot be answered again.
    QCOMPARE(api(QStringLiteral("refuse"), {{QStringLiteral("id"), id}}).status, 409);
    QCOMPARE(confirm(id), "<begin><parametry>ok;" + parameters.toLatin1() + "</parametry>");
}

// The mirror case of acceptance: once refused, the request cannot be accepted, and the client
// reads the same answer before and after the attempt.
void HelpdeskDevServerTest::refusalAnswersDisconnected()
{
    const QString id = addRequest();
    QCOMPARE(api(QStringLiteral("refuse"), {{QStringLiteral("id"), id}}).status, 200);
    QCOMPARE(confirm(id), QByteArray("<begin><parametry>disconnected</parametry>"));
    QCOMPARE(api(QStringLiteral("accept"), {{QStringLiteral("id"), id}}).status, 409);
    QCOMPARE(confirm(id), QByteArray("<begin><parametry>disconnected</parametry>"));
    QCOMPARE(request(id)[QStringLiteral("state")].toString(), QStringLiteral("refused"));
}

// The confirmation is what the client would still read after withdrawing. TOKEN stands for the
// random part, which the test puts in once it is known.
void HelpdeskDevServerTest::withdrawalEndsUpInHistory_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QByteArray>("confirmation");

    // An empty answer means that the operator does nothing before the withdrawal.
    QTest::newRow("while waiting") << QString() << "withdrawn"
                                   << QByteArray("<begin><parametry></parametry>");
    QTest::newRow("after refusal") << "refuse"
                                   << "refused" << QByteArray("<begin><parametry>disconnected</parametry>");
    // No viewer ever connects in this row, so withdrawing is what ends the accepted request, and
    // it counts as finished rather than withdrawn.
    QTest::newRow("after acceptance, never connected")
        << "accept"
        << "finished" << QByteArray("<begin><parametry>ok;10.0.0.5::5501/TOKEN</parametry>");
}

void HelpdeskDevServerTest::withdrawalEndsUpInHistory()
{
    QFETCH(QString, answer);
    QFETCH(QString, state);
    QFETCH(QByteArray, confirmation);

    const QString id = addRequest();
    if (!answer.isEmpty()) {
        // The parameters are sent with a refusal too, where the call still has to succeed.
        QCOMPARE(api(answer, {{QStringLiteral("id"), id}, {QStringLiteral("parameters"), "10.0.0.5::5501"}})
                     .status,
                 200);
    }
    const HttpResult withdrawn =
        m_http.post(m_server->script(QStringLiteral("request_delete_id.php")), "id=" + id.toLatin1());
    QCOMPARE(withdrawn.status, 200);

    const QJsonObject entry = request(id);
    // Takes the token from the server's own record. The other two rows contain no placeholder, so
    // nothing changes for them.
    confirmation.replace("TOKEN", entry[QStringLiteral("parameters")].toString().section(u'/', 1).toLatin1());
    QCOMPARE(entry[QStringLiteral("state")].toString(), state);
    // Set in all three rows, although the state says "withdrawn" in just one: the flag records the
    // client's withdrawal, the state how the request ended.
    QCOMPARE(entry[QStringLiteral("withdrawn")].toBool(), true);
    QVERIFY(!entry[QStringLiteral("ended")].isNull());
    QCOMPARE(confirm(id), confirmation);
    // A withdrawn request cannot be accepted any more.
    QCOMPARE(api(QStringLiteral("accept"), {{QStringLiteral("id"), id}}).status, 409);
}

// Checks the operator count the client sees against changes made through the console form and
// through the API.
void HelpdeskDevServerTest::activeOperatorsFollowsDuty()
{
    const QUrl operators = m_server->script(QStringLiteral("active_ops.php"));
    QCOMPARE(m_http.get(operators).body, QByteArray("<begin><operators>0</operators>"));

    // The console's own duty form, as a browser posts it.
    const QString token = state()[QStringLiteral("token")].toString();
    // Each post moves the count by one step. The sequence goes 0, 1, 2, then down to 1 and 0.
    const auto duty = [&](const QString& change) {
        return m_http.postForm(m_server->url(QStringLiteral("/duty")),
                               {{QStringLiteral("token"), token}, {QStringLiteral("change"), change}});
    };
    HttpResult result = duty(QStringLiteral("on"));
    QCOMPARE(result.status, 303);
    QCOMPARE(result.header("Location"), QByteArray("/"));
    QCOMPARE(duty(QStringLiteral("on")).status, 303);
    QCOMPARE(m_http.get(operators).body, QByteArray("<begin><operators>2</operators>"));
    QCOMPARE(duty(QStringLiteral("off")).status, 303);
    QCOMPARE(m_http.get(operators).body, QByteArray("<begin><operators>1</operators>"));
    QCOMPARE(duty(QStringLiteral("off")).status, 303);
    // The count is already 0, so going off duty once more is a conflict and must not make it
    // negative.
    QCOMPARE(duty(QStringLiteral("off")).status, 409);
    QCOMPARE(m_http.get(operators).body, QByteArray("<begin><operators>0</operators>"));

    // The API sets the count outright instead of stepping it. The refused -1 below has to leave
    // the 7 in place.
    QCOMPARE(api(QStringLiteral("operators"), {{QStringLiteral("count"), QStringLiteral("7")}}).status, 200);
    QCOMPARE(m_http.get(operators).body, QByteArray("<begin><operators>7</operators>"));
    QCOMPARE(api(QStringLiteral("operators"), {{QStringLiteral("count"), QStringLiteral("-1")}}).status, 409);
    QCOMPARE(state()[QStringLiteral("operators")].toInt(), 7);
}

void HelpdeskDevServerTest::addDecodesWindows1250Forms_data()
{
    QTest::addColumn<QByteArray>("encoded");
    QTest::addColumn<QString>("decoded");

    // The byte F8 is "ř" in windows-1250 but "ø" in Latin-1, so decoding with the wrong table
    // fails this row.
    QTest::newRow("r caron as one byte") << QByteArray("%F8") << QStringLiteral("ř");
    QTest::newRow("plus is a space") << QByteArray("Jan+Nov%E1k") << QStringLiteral("Jan Novák");
    // The body must be split into fields before the escapes are decoded. The other way round, %26
    // and %3D would cut this value into "a+b" and a separate field c.
    QTest::newRow("escaped plus, ampersand, equals")
        << QByteArray("a%2Bb%26c%3Dd") << QStringLiteral("a+b&c=d");
    // The first four bytes are control codes in Latin-1 and letters in windows-1250, which again
    // tells the two encodings apart.
    QTest::newRow("Czech letters") << QByteArray("%8A%9A%8E%9E%E8%C8%EC%F9") << QStringLiteral("ŠšŽžčČěů");
    QTest::newRow("lower-case hex") << QByteArray("%e1") << QStringLiteral("á");
    // An empty value is valid as long as the field itself is there; a missing field is refused in
    // malformedPostsAreRefused().
    QTest::newRow("empty") << QByteArray() << QString();
}

void HelpdeskDevServerTest::addDecodesWindows1250Forms()
{
    QFETCH(QByteArray, encoded);
    QFETCH(QString, decoded);

    const QString id = addRequest(addBody(encoded));
    QVERIFY(!id.isEmpty());
    const QJsonObject fields = request(id)[QStringLiteral("fields")].toObject();
    QCOMPARE(fields[QStringLiteral("jmeno")].toString(), decoded);
    // This field is the same in every row and follows the varied one, so it shows that a name with
    // escapes in it did not shift the fields after it.
    QCOMPARE(fields[QStringLiteral("organizace")].toString(), QStringLiteral("Novák & syn"));
    QCOMPARE(fields[QStringLiteral("ip")].toString(), QStringLiteral("10.0.0.7"));
    QCOMPARE(fields.size(), 9);
}

// Each row breaks one thing, and the status tells the kinds apart: 400 for content that cannot be
// used, 413 for size and 405 for the method.
void HelpdeskDevServerTest::malformedPostsAreRefused_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");

    const QString add = QStringLiteral("request_add.php");
    const QString remove = QStringLiteral("request_delete_id.php");
    QTest::newRow("field missing") << add << QByteArray("POST") << QByteArray("ip=1&jmeno=x") << 400;
    QTest::newRow("empty body") << add << QByteArray("POST") << QByteArray() << 400;
    // G is not a hexadecimal digit.
    QTest::newRow("bad escape") << add << QByteArray("POST") << addBody("%G1") << 400;
    // The addition lands in the last field, which is empty in addBody(), so the body ends after a
    // single hexadecimal digit.
    QTest::newRow("cut escape") << add << QByteArray("POST") << addBody("x") + "%F" << 400;
    // The name alone is 1 << 20, that is 1048576, bytes long, so the limit must lie below the size
    // of this body.
    QTest::newRow("huge body") << add << QByteArray("POST") << addBody(QByteArray(1 << 20, 'a')) << 413;
    QTest::newRow("get instead of post") << add << QByteArray("GET") << QByteArray() << 405;
    // Field names are case-sensitive: "ID" does not count as the "id" the script needs.
    QTest::newRow("withdrawal without id") << remove << QByteArray("POST") << QByteArray("ID=x") << 400;
    QTest::newRow("withdrawal bad escape") << remove << QByteArray("POST") << QByteArray("id=%%") << 400;
}

void HelpdeskDevServerTest::malformedPostsAreRefused()
{
    QFETCH(QString, script);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, body);
    QFETCH(int, status);

    const QUrl url = m_server->script(script);
    // The body column is not used for GET.
    const HttpResult result = method == "GET" ? m_http.get(url) : m_http.post(url, body);
    QCOMPARE(result.status, status);
    // The client takes any add reply without this marker as an ID, whatever the status.
    QVERIFY2(result.body.contains("<!DOCTYPE"), result.body.constData());
    // A refused post must leave no partial request behind, and the call after it shows that the
    // server still answers.
    QCOMPARE(state()[QStringLiteral("requests")].toArray().size(), 0);
    QCOMPARE(m_http.get(m_server->script(QStringLiteral("active_ops.php"))).status, 200);
}

void HelpdeskDevServerTest::unknownIdsNeverLookAnswered_data()
{
    QTest::addColumn<QString>("query");

    // Has the length and alphabet of a real ID, so it fails because no such request exists and not
    // because of its form.
    QTest::newRow("unknown") << QStringLiteral("id=AAAAAAAAAAAAAAAAAAAAAA");
    QTest::newRow("empty") << QStringLiteral("id=");
    QTest::newRow("absent") << QString();
    QTest::newRow("escaped bytes") << QStringLiteral("id=nebylo%20dosud%20p%F8id%ECleno");
    // Unlike a form body with a broken escape, which gets 400, a broken query here counts as an
    // unknown ID and gets 404.
    QTest::newRow("bad escape") << QStringLiteral("id=%ZZ");
}

void HelpdeskDevServerTest::unknownIdsNeverLookAnswered()
{
    QFETCH(QString, query);

    addRequest(); // a waiting request that must not be found by a near miss
    QUrl url = m_server->script(QStringLiteral("request_confirm.php"));
    url.setQuery(query);
    const HttpResult result = m_http.get(url);
    QCOMPARE(result.status, 404);
    // The client looks for this tag, so an error page containing it could be read as an answer.
    QVERIFY2(!result.body.contains("<parametry>"), result.body.constData());

    const HttpResult withdrawal =
        m_http.post(m_server->script(QStringLiteral("request_delete_id.php")), query.toLatin1());
    // The same text is now sent as a withdrawal. Either status will do, since it depends on
    // whether the row has a usable id field; what matters is that the waiting request stays
    // untouched.
    QVERIFY(withdrawal.status == 200 || withdrawal.status == 400);
    QCOMPARE(state()[QStringLiteral("requests")].toArray().at(0)[QStringLiteral("state")].toString(),
             QStringLiteral("waiting"));
}

// Tries the accept form with one condition broken at a time, checks that the request is still
// waiting, and then sends it properly.
void HelpdeskDevServerTest::consoleActionsNeedTokenAndPost()
{
    const QString id = addRequest();
    const QString token = state()[QStringLiteral("token")].toString();
    const QUrl accept = m_server->url(QStringLiteral("/accept"));
    const Fields fields = {{QStringLiteral("token"), token}, {QStringLiteral("id"), id}};

    // No token at all, then a wrong one; the ID is valid both times, so the token alone decides.
    QCOMPARE(m_http.postForm(accept, {{QStringLiteral("id"), id}}).status, 403);
    QCOMPARE(
        m_http.postForm(accept, {{QStringLiteral("token"), QStringLiteral("x")}, {QStringLiteral("id"), id}})
            .status,
        403);
    // The token is right here, so this post is refused for its foreign origin.
    QCOMPARE(m_http.postForm(accept, fields, {{"Origin", "http://evil.example"}}).status, 403);
    QCOMPARE(m_http.get(accept).status, 405);
    // A name that could be rebound to this address does not reach the console.
    QCOMPARE(m_http.get(m_server->url(QStringLiteral("/")), {{"Host", "evil.example"}}).status, 403);
    // Checked after all the refused attempts together: none of them may have answered the request
    // on the way to its error status.
    QCOMPARE(request(id)[QStringLiteral("state")].toString(), QStringLiteral("waiting"));

    const HttpResult result = m_http.postForm(
        accept, fields + Fields{{QStringLiteral("parameters"), QStringLiteral(" 127.0.0.1::5599 ")}},
        {{"Origin", "http://127.0.0.1:" + QByteArray::number(m_server->httpPort())}});
    QCOMPARE(result.status, 303);
    QCOMPARE(result.header("Location"), QByteArray("/"));
    const QString parameters = request(id)[QStringLiteral("parameters")].toString();
    QVERIFY2(parameters.startsWith(QStringLiteral("127.0.0.1::5599/")), qPrintable(parameters));
    QCOMPARE(confirm(id), "<begin><parametry>ok;" + parameters.toLatin1() + "</parametry>");
}

void HelpdeskDevServerTest::viewerSessionEnds_data()
{
    QTest::addColumn<bool>("operatorDisconnects");

    QTest::newRow("operator disconnects") << true;
    QTest::newRow("remote-control server leaves") << false;
}

// Plays the remote-control server with a plain socket: it connects to the viewer port, identifies
// itself with the accepted parameters, and the session is then ended from one side or the other.
// Both rows must leave the session closed and the request finished.
void HelpdeskDevServerTest::viewerSessionEnds()
{
    QFETCH(bool, operatorDisconnects);

    const QString id = addRequest();
    QCOMPARE(api(QStringLiteral("accept"), {{QStringLiteral("id"), id}}).status, 200);

    QTcpSocket peer;
    // Created before connecting, so that a disconnect at any later point is counted.
    QSignalSpy disconnected(&peer, &QTcpSocket::disconnected);
    peer.connectToHost(QStringLiteral("127.0.0.1"), m_server->viewerPort());
    QVERIFY(peer.waitForConnected(20000));
    const QString parameters = request(id)[QStringLiteral("parameters")].toString();
    // The session line ends at the newline. The text after it is sent along to show that it does
    // not become part of the recorded line.
    peer.write("PENDRIX " + parameters.toLatin1() + "\nmore data that is dropped");

    QJsonObject session;
    // The server handles the connection in its own time, so the state is polled. The assignment
    // inside the condition keeps the last fetched session for the checks that follow. Its number
    // is 1 because this server has had no session before.
    QTRY_VERIFY_WITH_TIMEOUT(!(session = findById(state()[QStringLiteral("sessions")].toArray(), 1))
                                  .value(QStringLiteral("firstLine"))
                                  .toString()
                                  .isEmpty(),
                             20000);
    QCOMPARE(session[QStringLiteral("state")].toString(), QStringLiteral("live"));
    // The token in the line is what links the connection to its request; nothing else sent on the
    // socket names the ID.
    QCOMPARE(session[QStringLiteral("request")].toString(), id);
    QCOMPARE(session[QStringLiteral("firstLine")].toString(), "PENDRIX " + parameters);
    QCOMPARE(request(id)[QStringLiteral("state")].toString(), QStringLiteral("connected"));
    QVERIFY(QString::fromUtf8(m_http.get(m_server->url(QStringLiteral("/"))).body).contains(u"Disconnect"));

    if (operatorDisconnects) {
        // The console's form, as a browser posts it.
        const HttpResult result =
            m_http.postForm(m_server->url(QStringLiteral("/disconnect")),
                            {{QStringLiteral("token"), state()[QStringLiteral("token")].toString()},
                             {QStringLiteral("session"), "1"}});
        QCOMPARE(result.status, 303);
        // The disconnect may already have arrived while postForm() was running its event loop.
        // Waiting for the signal then would time out, so the count is looked at first.
        QVERIFY(disconnected.count() == 1 || disconnected.wait(20000));
    } else {
        peer.disconnectFromHost();
    }
    // Polled again, because the server notices the closed connection after the client's call has
    // returned.
    QTRY_COMPARE_WITH_TIMEOUT(request(id)[QStringLiteral("state")].toString(), QStringLiteral("finished"),
                              20000);
    session = findById(state()[QStringLiteral("sessions")].toArray(), 1);
    QCOMPARE(session[QStringLiteral("state")].toString(), QStringLiteral("closed"));
    // A closed session stays in the list but cannot be disconnected a second time.
    QCOMPARE(api(QStringLiteral("disconnect"), {{QStringLiteral("session"), "1"}}).status, 409);
    // The client withdraws once its remote-control server has ended; the request stays finished.
    m_http.post(m_server->script(QStringLiteral("request_delete_id.php")), "id=" + id.toLatin1());
    QCOMPARE(request(id)[QStringLiteral("state")].toString(), QStringLiteral("finished"));
    QCOMPARE(request(id)[QStringLiteral("withdrawn")].toBool(), true);
}

// Command lines the server has to reject, each with a piece of the message that must appear on
// standard error. Matching a fragment that is specific to the cause keeps a row from passing
// because of some other complaint.
void HelpdeskDevServerTest::refusedOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QTest::newRow("any address, no password") << QStringList{"--host", "0.0.0.0"} << "password";
    QTest::newRow("outside address, no password") << QStringList{"--host", "192.0.2.1"} << "password";
    // An empty password counts as no password, so it does not open the way to listening on all
    // addresses.
    QTest::newRow("empty password") << QStringList{"--host", "0.0.0.0", "--password", ""} << "password";
    QTest::newRow("host name") << QStringList{"--host", "example.org"} << "--host";
    // The highest port number is 65535.
    QTest::newRow("port out of range") << QStringList{"--port", "70000"} << "ports";
    QTest::newRow("prefix without slash") << QStringList{"--prefix", "helpdesk/"} << "--prefix";
    QTest::newRow("stray argument") << QStringList{"extra"} << "extra";

    using Kind = TestCertificates::Kind;
    const QString cert = m_certificates.certificateFile(Kind::Valid);
    const QString key = m_certificates.keyFile(Kind::Valid);
    // A password alone is not enough outside loopback. The option that permits it without TLS is
    // used in passwordGuardsConsoleButNotScripts().
    QTest::newRow("any address, password, no TLS")
        << QStringList{"--host", "0.0.0.0", "--password", "s3cret"} << "without TLS";
    QTest::newRow("outside address, password, key without certificate")
        << QStringList{"--host", "192.0.2.1", "--password", "s3cret", "--tls-key", key} << "go together";
    QTest::newRow("certificate without key") << QStringList{"--tls-cert", cert} << "go together";
    QTest::newRow("certificate file missing")
        << QStringList{"--tls-cert", m_certificates.dir() + "/absent.pem", "--tls-key", key}
        << "--tls-cert: cannot read";
    // The path given is a directory: it exists, but cannot be read as a file.
    QTest::newRow("key file missing")
        << QStringList{"--tls-cert", cert, "--tls-key", m_certificates.dir()} << "--tls-key: cannot read";
    // The file can be read here, so the complaint must be about its content. The next row does the
    // same for the key.
    QTest::newRow("key given as certificate")
        << QStringList{"--tls-cert", key, "--tls-key", key} << "--tls-cert: no PEM certificate";
    QTest::newRow("certificate given as key")
        << QStringList{"--tls-cert", cert, "--tls-key", cert} << "--tls-key: no unencrypted PEM private key";
    // The same algorithm as the certificate's key, so only the key itself tells.
    const QString otherKey = m_certificates.keyFile(Kind::WrongName);
    QTest::newRow("key of another certificate") << QStringList{"--tls-cert", cert, "--tls-key", otherKey}
                                                << "does not belong to the first certificate";
    // Both certificates in this file are genuine and the key fits the second one. The server
    // presents the first certificate as its own, so the order alone makes the file unusable.
    const QString authorityFirst = m_certificates.dir() + "/authority-first.pem";
    QVERIFY(writeConcatenation(authorityFirst, {m_certificates.authorityFile(), cert}));
    QTest::newRow("chain led by another certificate")
        << QStringList{"--tls-cert", authorityFirst, "--tls-key", key}
        << "does not belong to the first certificate";
    // Opening a FIFO for reading normally blocks until something writes to it, so a server that
    // simply opened the file would hang and run into the test's time limit.
    const QString fifo = m_certificates.dir() + "/certificate.fifo";
    QVERIFY(QFile::exists(fifo) || mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    QTest::newRow("FIFO as certificate")
        << QStringList{"--tls-cert", fifo, "--tls-key", key} << "--tls-cert: cannot read";
}

// Starts the binary directly instead of through DevServerProcess, which would add port options of
// its own and look for the listening lines.
void HelpdeskDevServerTest::refusedOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A password inherited from the environment would let the rows that expect a complaint about a
    // missing one get past that check.
    environment.remove(QStringLiteral("HELPDESK_DEVSERVER_PASSWORD"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(DevServerProcess::program(), arguments);
    // A server that accepted the options would keep running, so this wait failing is how a wrongly
    // accepted command line shows.
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 2);
    // Nothing on standard output means that no listening line was printed before the refusal.
    QVERIFY(process.readAllStandardOutput().isEmpty());
    const QString error = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(error.contains(message), qPrintable(error));
}

// Checks that the password covers the console and its API but not the client's scripts, and that
// it can be given through the environment.
void HelpdeskDevServerTest::passwordGuardsConsoleButNotScripts()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HELPDESK_DEVSERVER_PASSWORD"), QStringLiteral("s3cret"));
    // Runs beside the server from init(). Both take free ports, so they do not collide.
    DevServerProcess guarded;
    QVERIFY2(guarded.start(
                 {QStringLiteral("--host"), QStringLiteral("0.0.0.0"), QStringLiteral("--allow-cleartext")},
                 environment),
             qPrintable(guarded.errorOutput()));

    const HttpResult denied = m_http.get(guarded.url(QStringLiteral("/")));
    QCOMPARE(denied.status, 401);
    QVERIFY(denied.header("WWW-Authenticate").startsWith("Basic"));
    QCOMPARE(m_http.get(guarded.url(QStringLiteral("/api/state"))).status, 401);
    // The header is well formed and only the password is wrong, so this tells checking the
    // password from merely asking for one.
    QCOMPARE(m_http
                 .get(guarded.url(QStringLiteral("/")),
                      {{"Authorization", "Basic " + QByteArray("op:wrong").toBase64()}})
                 .status,
             401);
    const HttpTestClient::Headers authorization = {
        {"Authorization", "Basic " + QByteArray("op:s3cret").toBase64()}};
    QCOMPARE(m_http.get(guarded.url(QStringLiteral("/")), authorization).status, 200);

    // The workstation program cannot authenticate, so the scripts stay open.
    const HttpResult added = m_http.post(guarded.script(QStringLiteral("request_add.php")), addBody());
    QCOMPARE(added.status, 200);
    QCOMPARE(m_http.get(guarded.script(QStringLiteral("active_ops.php"))).status, 200);
    // HttpTestClient::json() cannot send headers and would get the 401 page, so the state is
    // fetched and parsed here. It shows that the request posted without a password really was
    // stored.
    const QJsonObject guardedState =
        QJsonDocument::fromJson(m_http.get(guarded.url(QStringLiteral("/api/state")), authorization).body)
            .object();
    QCOMPARE(guardedState[QStringLiteral("requests")].toArray().at(0)[QStringLiteral("id")].toString(),
             QString::fromLatin1(added.body));
    QCOMPARE(guarded.stop(), 0);
}

void HelpdeskDevServerTest::tlsServesScriptsAndConsole_data()
{
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("loopback") << QStringList{};
    // TLS and a password: the console password no longer crosses the network in clear.
    QTest::newRow("any address with password") << QStringList{"--host", "0.0.0.0", "--password", "s3cret"};
}

// Takes one request from adding to withdrawal over TLS, after checking that a client without the
// test authority and a plain HTTP client both get nothing.
void HelpdeskDevServerTest::tlsServesScriptsAndConsole()
{
    QFETCH(QStringList, arguments);
    using Kind = TestCertificates::Kind;

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Keeps the loopback row free of a password even when the environment has one set.
    environment.remove(QStringLiteral("HELPDESK_DEVSERVER_PASSWORD"));
    DevServerProcess secure;
    QVERIFY2(secure.start(arguments + QStringList{"--tls-cert", m_certificates.certificateFile(Kind::Valid),
                                                  "--tls-key", m_certificates.keyFile(Kind::Valid)},
                          environment),
             qPrintable(secure.errorOutput()));
    QCOMPARE(secure.scheme(), QStringLiteral("https"));

    // Without the test authority the client's verification refuses the server: no answer at all.
    QCOMPARE(m_http.post(secure.script(QStringLiteral("request_add.php")), addBody()).status, 0);
    // Plain HTTP on the TLS port gets no HTTP answer either.
    QUrl plain = secure.script(QStringLiteral("active_ops.php"));
    // Same host and port with another scheme, so the request reaches the TLS listener unencrypted.
    plain.setScheme(QStringLiteral("http"));
    QCOMPARE(m_http.get(plain).status, 0);

    // A separate client gets the authority, so m_http keeps trusting no more than the system does
    // and the other tests are unaffected.
    HttpTestClient client;
    QFile authority(m_certificates.authorityFile());
    QVERIFY(authority.open(QIODevice::ReadOnly));
    client.setAuthorities(QSslCertificate::fromData(authority.readAll()));
    // Sent without a password in both rows, as the scripts must stay open under TLS too.
    const HttpResult added = client.post(secure.script(QStringLiteral("request_add.php")), addBody());
    QCOMPARE(added.status, 200);
    const QString id = QString::fromLatin1(added.body);
    QVERIFY2(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]{22,}$")).match(id).hasMatch(), qPrintable(id));
    QUrl confirmUrl = secure.script(QStringLiteral("request_confirm.php"));
    confirmUrl.setQuery(QStringLiteral("id=") + id);
    QCOMPARE(client.get(confirmUrl).body, QByteArray("<begin><parametry></parametry>"));

    // The console and its API over the same TLS port, behind the password where there is one.
    HttpTestClient::Headers authorization;
    // The user name is arbitrary here; the password has to match the one in the data row.
    if (arguments.contains(QStringLiteral("--password")))
        authorization = {{"Authorization", "Basic " + QByteArray("op:s3cret").toBase64()}};
    QCOMPARE(client.get(secure.url(QStringLiteral("/")), authorization).status, 200);
    const HttpResult stateReply = client.get(secure.url(QStringLiteral("/api/state")), authorization);
    QCOMPARE(stateReply.status, 200);
    // The state() and api() helpers talk to the server from init(), so the token is fetched and
    // passed by hand for this one.
    const QString token =
        QJsonDocument::fromJson(stateReply.body).object()[QStringLiteral("token")].toString();
    QCOMPARE(client
                 .postForm(secure.url(QStringLiteral("/api/accept")),
                           {{QStringLiteral("token"), token}, {QStringLiteral("id"), id}}, authorization)
                 .status,
             200);
    const QByteArray answer = client.get(confirmUrl).body;
    // The client gets the viewer address in the same form as without TLS; the token after the
    // slash varies and is not compared.
    QVERIFY2(answer.startsWith("<begin><parametry>ok;" + secure.viewerLine().toLatin1() + '/'),
             answer.constData());
    QCOMPARE(
        client.post(secure.script(QStringLiteral("request_delete_id.php")), "id=" + id.toLatin1()).status,
        200);
    // cleanup() checks the other server, so this one's exit code is checked here.
    QCOMPARE(secure.stop(), 0);
}

// Provides the application object that the network classes and the lookup of the server binary
// need, without requiring a display.
QTEST_GUILESS_MAIN(HelpdeskDevServerTest)
#include "tst_helpdeskdevserver.moc"
