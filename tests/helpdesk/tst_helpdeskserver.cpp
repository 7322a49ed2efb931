/*
 * Checks how the text of a server setting becomes either an origin or an error, and that a setting
 * with an error opens no connection. Qt Test fills a table from each slot ending in _data, then
 * runs the slot of the same name once per row. The first pair calls the parser directly. The
 * second hands the raw text to the endpoint builders, sends the results through a post client and
 * a fetch client on one network, and counts connections at local listeners.
 */
#include "control/LocalExchangeWait.h"
#include "control/MessageCatalogue.h"
#include "helpdesk/FormPostClient.h"
#include "helpdesk/HelpdeskEndpoints.h"
#include "helpdesk/HelpdeskNetwork.h"
#include "helpdesk/HelpdeskServer.h"
#include "helpdesk/ScannedFetchClient.h"
#include "TestHttpServer.h"

#include <QTcpServer>
#include <QTest>

namespace MC = MessageCatalogue;

class HelpdeskServerTest : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("origin"); // empty: not usable
        // Exactly one of origin and error is empty in every row: a setting either yields an origin
        // or says why not.
        QTest::addColumn<QString>("error");

        QTest::newRow("host") << "H"
                              << "http://H" << QString();
        QTest::newRow("host:port") << "H:8080"
                                   << "http://H:8080" << QString();
        QTest::newRow("http") << "http://h.example.cz"
                              << "http://h.example.cz" << QString();
        QTest::newRow("http with port") << "http://H:81"
                                        << "http://H:81" << QString();
        QTest::newRow("https") << "https://H"
                               << "https://H" << QString();
        QTest::newRow("https with port") << "https://H:8443"
                                         << "https://H:8443" << QString();
        QTest::newRow("scheme in capitals") << "HTTPS://H"
                                            << "https://H" << QString();
        // The colons inside the brackets belong to the address; the one after them starts the
        // port.
        QTest::newRow("IPv6") << "https://[::1]:8443"
                              << "https://[::1]:8443" << QString();
        QTest::newRow("other scheme") << "ftp://H" << QString() << MC::ServerBadScheme;
        QTest::newRow("path") << "https://H/helpdesk" << QString() << MC::ServerHasPath;
        QTest::newRow("trailing slash") << "http://H/" << QString() << MC::ServerHasPath;
        // There is no separate text for a query; it gives the same error as a path.
        QTest::newRow("query") << "H?x=1" << QString() << MC::ServerHasPath;
        QTest::newRow("user name") << "https://user@H" << QString() << MC::ServerHasUser;
        QTest::newRow("space") << "H ost" << QString() << MC::ServerBadHost;
        QTest::newRow("empty") << "" << QString() << MC::ServerBadHost;
        QTest::newRow("scheme only") << "https://" << QString() << MC::ServerBadHost;
        QTest::newRow("port not a number") << "H:80a" << QString() << MC::ServerBadPort;
        // 65535 is the highest port, so 65536 is the first one out of range.
        QTest::newRow("port too large") << "https://H:65536" << QString() << MC::ServerBadPort;
        QTest::newRow("port zero") << "H:0" << QString() << MC::ServerBadPort;
        QTest::newRow("unclosed bracket") << "[::1" << QString() << MC::ServerBadHost;
        QTest::newRow("letters in brackets") << "[host]" << QString() << MC::ServerBadHost;
    }

    void parse()
    {
        QFETCH(QString, setting);
        QFETCH(QString, origin);
        QFETCH(QString, error);

        const HelpdeskServer server = HelpdeskServer::parse(setting);

        // A bad setting must also leave the origin empty, so that no URL can be built on it.
        QCOMPARE(server.origin(), origin);
        QCOMPARE(server.error, error);
    }

    // A bad setting sends nothing anywhere: neither the server it seems to name nor the default port.
    void badSettingSendsNothing_data()
    {
        QTest::addColumn<QString>("pattern"); // %1: the test server's port
        QTest::addColumn<QString>("error");

        QTest::newRow("other scheme") << "ftp://127.0.0.1:%1" << MC::ServerBadScheme;
        QTest::newRow("path") << "https://127.0.0.1:%1/helpdesk" << MC::ServerHasPath;
        QTest::newRow("user name") << "http://user@127.0.0.1:%1" << MC::ServerHasUser;
        QTest::newRow("bad character") << "127.0.0.1%:%1" << MC::ServerBadHost;
        QTest::newRow("no host") << "http://:%1" << MC::ServerBadHost;
        QTest::newRow("bad port") << "127.0.0.1:%1x" << MC::ServerBadPort;
    }

    void badSettingSendsNothing()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, error);
        TestHttpServer server;
        // Port 80 needs privileges; where it cannot be had, the test server alone is watched.
        QTcpServer defaultPort;
        int defaultPortConnections = 0;
        connect(&defaultPort, &QTcpServer::newConnection, this, [&] { ++defaultPortConnections; });
        const bool watchingDefaultPort = defaultPort.listen(QHostAddress::LocalHost, 80);
        const QString setting = pattern.arg(server.port());
        const auto network = makeHelpdeskNetwork();
        FormPostClient posts(*network);
        ScannedFetchClient fetches(*network);

        // All four requests are made before the first check, so the connection counts below cover
        // posts and fetches alike.
        const PostResult added = posts.PostForm(
            HelpdeskEndpoints::addPost(setting, "/helpdesk/", {{"ip", "1"}}), LocalExchangeWait());
        const PostResult withdrawn = posts.PostForm(
            HelpdeskEndpoints::withdrawalPost(setting, "/helpdesk/", "A"), LocalExchangeWait());
        const ScanResult count = fetches.FetchScanned(
            HelpdeskEndpoints::operatorsFetch(setting, "/helpdesk/"), LocalExchangeWait());
        const ScanResult answer = fetches.FetchScanned(
            HelpdeskEndpoints::confirmationFetch(setting, "/helpdesk/", "A"), LocalExchangeWait());

        QVERIFY(!added.ok);
        // The parser's text must arrive unchanged, which shows that the setting was turned down
        // and not that some network error occurred.
        QCOMPARE(added.sendError, error);
        QCOMPARE(withdrawn.sendError, error);
        QVERIFY(!count.found && !answer.found);
        // Connections are counted, not requests: a client that connected and then gave up would
        // have sent no request.
        QCOMPARE(server.connectionCount(), 0);
        // Without a listener on port 80 a count of zero would prove nothing.
        if (watchingDefaultPort)
            QCOMPARE(defaultPortConnections, 0);
    }
};

QTEST_GUILESS_MAIN(HelpdeskServerTest)
#include "tst_helpdeskserver.moc"
