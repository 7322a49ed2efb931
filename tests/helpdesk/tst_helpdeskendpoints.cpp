/*
 * Checks the paths, form posts and fetches that HelpdeskEndpoints builds, first as plain values
 * and then as the request a local TestHttpServer receives. The value tests send nothing. The
 * others hand the built post or fetch to a client on the shared network and then read the server's
 * record of the last request. Server and network live for the whole run, so that record has to be
 * emptied before each test.
 */
#include "control/LocalExchangeWait.h"
#include "helpdesk/FormPostClient.h"
#include "helpdesk/HelpdeskEndpoints.h"
#include "helpdesk/HelpdeskNetwork.h"
#include "helpdesk/ScannedFetchClient.h"
#include "helpdesk/Windows1250.h"
#include "TestHttpServer.h"

#include <QTest>

class HelpdeskEndpointsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<HelpdeskNetwork> m_network;
    TestHttpServer m_server;

    HelpdeskSite site() const { return HelpdeskSite::parse(m_server.hostAndPort()); }

private slots:
    void initTestCase()
    {
        // Every exchange here ends with its answer: no bound may pass first on a busy machine.
        m_network = makeHelpdeskNetwork(600000, TlsPolicy{}, 600000);
        // The confirmation fetch takes "1;host" from between the parametry marks. The operators
        // fetch finds no marks of its own here, so its test looks only at the request.
        m_server.setDefaultResponse(TestHttpResponse::ok("<begin><parametry>1;host</parametry>"));
    }

    // Qt Test calls this before each data row too, so a count of 1 means one request for that row.
    void init() { m_server.clearRequests(); }

    void addresses_data()
    {
        QTest::addColumn<QString>("built");
        QTest::addColumn<QString>("expected");
        using namespace HelpdeskEndpoints;
        QTest::newRow("add") << addPath("/helpdesk/") << "/helpdesk/request_add.php";
        // The prefix is joined as it stands: "/hd" and "request_add.php" run together, with no
        // slash put between them.
        QTest::newRow("add, prefix run together") << addPath("/hd") << "/hdrequest_add.php";
        QTest::newRow("delete") << deletePath("/helpdesk/") << "/helpdesk/request_delete_id.php";
    }

    void addresses()
    {
        QFETCH(QString, built);
        QFETCH(QString, expected);
        QCOMPARE(built, expected);
    }

    void theRequestsAreBuilt()
    {
        const HelpdeskSite site = HelpdeskSite::parse("H");
        const FormPost add = HelpdeskEndpoints::addPost(site, "/helpdesk/", {{"jmeno", "Jan"}});
        const FormPost remove = HelpdeskEndpoints::withdrawalPost(site, "/helpdesk/", "A17");
        QCOMPARE(add.Server.setting(), QStringLiteral("H"));
        QCOMPARE(remove.Server.setting(), QStringLiteral("H"));
        QCOMPARE(add.Action, QStringLiteral("/helpdesk/request_add.php"));
        QCOMPARE(add.Agent, QStringLiteral("WebPost"));
        // One item went in and one comes out: the post gets no fields beyond the caller's.
        QCOMPARE(add.Items.size(), 1);
        QCOMPARE(remove.Action, QStringLiteral("/helpdesk/request_delete_id.php"));
        QCOMPARE(remove.Items.size(), 1);
        // The ID travels as a form field in the body, while the confirmation fetch below carries
        // it in the URL's query.
        QCOMPARE(remove.Items[0].Name, QStringLiteral("id"));
        QCOMPARE(remove.Items[0].Value, QStringLiteral("A17"));

        const ScanMarkers confirmation =
            HelpdeskEndpoints::confirmationFetch(site, "/helpdesk/", "A17").markers;
        const ScanMarkers operators = HelpdeskEndpoints::operatorsFetch(site, "/helpdesk/").markers;
        QCOMPARE(QStringList({confirmation.ScanFirst, confirmation.ScanFrom, confirmation.ScanTo}),
                 QStringList({"<begin>", "<parametry>", "</parametry>"}));
        QCOMPARE(QStringList({operators.ScanFirst, operators.ScanFrom, operators.ScanTo}),
                 QStringList({"<begin>", "<operators>", "</operators>"}));
    }

    void theConfirmationIdCannotChangeTheUrl_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("plain") << "A17" << QByteArray("/helpdesk/request_confirm.php?id=A17");
        // A bare & would end the value and start a second id parameter; as %26, with = as %3D, the
        // whole text stays one value.
        QTest::newRow("&") << "A17&id=B" << QByteArray("/helpdesk/request_confirm.php?id=A17%26id%3DB");
        // A bare # would start the fragment, which is never sent, and the server would see only
        // "A".
        QTest::newRow("#") << "A#17" << QByteArray("/helpdesk/request_confirm.php?id=A%2317");
        QTest::newRow("/") << "../A/17" << QByteArray("/helpdesk/request_confirm.php?id=..%2FA%2F17");
        QTest::newRow("space") << "A 17" << QByteArray("/helpdesk/request_confirm.php?id=A%2017");
        // The escape is of the Windows-1250 byte: ř is the single byte F8 there, where UTF-8 would
        // give %C5%99.
        QTest::newRow("ř") << "ř17" << QByteArray("/helpdesk/request_confirm.php?id=%F817");
        // The percent sign is itself escaped, so "%41" arrives as those three characters and not
        // as "A". A bare + could be read as a space.
        QTest::newRow("% and +") << "%41+1" << QByteArray("/helpdesk/request_confirm.php?id=%2541%2B1");
        // Unescaped, the line break would end the request line early.
        QTest::newRow("line break") << "A17\r\n" << QByteArray("/helpdesk/request_confirm.php?id=A17%0D%0A");
    }

    void theConfirmationIdCannotChangeTheUrl()
    {
        QFETCH(QString, id);
        QFETCH(QByteArray, target);
        ScannedFetchClient confirmation(*m_network);

        QCOMPARE(confirmation
                     .FetchScanned(HelpdeskEndpoints::confirmationFetch(site(), "/helpdesk/", id),
                                   LocalExchangeWait())
                     .text,
                 QStringLiteral("1;host"));

        QCOMPARE(m_server.requestCount(), 1);
        const TestHttpRequest& request = m_server.lastRequest();
        QCOMPARE(request.target, target);
        // A standard decoder gives the ID back whole.
        const QByteArray query = request.target.mid(request.target.indexOf('?') + 1);
        QVERIFY(query.startsWith("id="));
        // mid(3) drops "id=". Then "%F817" becomes the bytes F8 31 37, which Windows-1250 reads as
        // "ř17".
        QCOMPARE(Windows1250::decode(QByteArray::fromPercentEncoding(query.mid(3))), id);
    }

    void thePostPathIsSentVerbatim_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QByteArray>("requestLine");
        QTest::newRow("default") << "/helpdesk/" << QByteArray("POST /helpdesk/request_add.php HTTP/1.1");
        QTest::newRow("no trailing slash") << "/hd" << QByteArray("POST /hdrequest_add.php HTTP/1.1");
        QTest::newRow("deeper") << "/a/b/" << QByteArray("POST /a/b/request_add.php HTTP/1.1");
        // With nothing in front of the file name, the path still starts with a slash on the wire.
        QTest::newRow("empty prefix") << "" << QByteArray("POST /request_add.php HTTP/1.1");
    }

    void thePostPathIsSentVerbatim()
    {
        QFETCH(QString, prefix);
        QFETCH(QByteArray, requestLine);
        FormPostClient add(*m_network);

        // An empty item list is still a valid post; this test is about the path alone.
        QVERIFY(add.PostForm(HelpdeskEndpoints::addPost(site(), prefix, {}), LocalExchangeWait()).ok);
        // The head's first line ends at the first carriage return, so this piece is the whole
        // request line.
        QCOMPARE(m_server.lastRequest().head().split('\r').first(), requestLine);
    }

    // The fetches take their path by the posts' rule: from the root, whatever the prefix.
    void theFetchPathIsSentAsThePostPathIs_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QByteArray>("requestLine");
        QTest::newRow("default") << "/helpdesk/" << QByteArray("GET /helpdesk/active_ops.php HTTP/1.1");
        QTest::newRow("no trailing slash") << "/hd" << QByteArray("GET /hdactive_ops.php HTTP/1.1");
        QTest::newRow("deeper") << "/a/b/" << QByteArray("GET /a/b/active_ops.php HTTP/1.1");
        QTest::newRow("empty prefix") << "" << QByteArray("GET /active_ops.php HTTP/1.1");
        // The missing leading slash is supplied, so "hd/" is requested from the root as
        // "/hd/active_ops.php".
        QTest::newRow("no leading slash") << "hd/" << QByteArray("GET /hd/active_ops.php HTTP/1.1");
    }

    void theFetchPathIsSentAsThePostPathIs()
    {
        QFETCH(QString, prefix);
        QFETCH(QByteArray, requestLine);
        ScannedFetchClient count(*m_network);

        // The result is dropped on purpose: the default answer holds no operators marks, and only
        // the request line matters.
        count.FetchScanned(HelpdeskEndpoints::operatorsFetch(site(), prefix), LocalExchangeWait());
        QCOMPARE(m_server.requestCount(), 1);
        QCOMPARE(m_server.lastRequest().head().split('\r').first(), requestLine);
    }
};

QTEST_GUILESS_MAIN(HelpdeskEndpointsTest)
#include "tst_helpdeskendpoints.moc"
