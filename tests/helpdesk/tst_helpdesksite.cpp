/*
 * Checks a parsed site from its setting text through to the wire: what parsing accepts, which URLs
 * the site builds, and that a site with an error reaches no server. Most checks are tables, where
 * a _data slot supplies rows to the slot of the same name. The URL checks look at each address
 * twice, as text and as the QUrl handed to the exchange, because both must name the same place.
 * The last check sends real posts and fetches on one network and counts connections at local
 * listeners.
 */
#include "control/LocalExchangeWait.h"
#include "control/MessageCatalogue.h"
#include "helpdesk/FormPostClient.h"
#include "helpdesk/HelpdeskEndpoints.h"
#include "helpdesk/HelpdeskNetwork.h"
#include "helpdesk/HelpdeskSite.h"
#include "helpdesk/ScannedFetchClient.h"
#include "helpdesk/WireUrl.h"
#include "TestHttpServer.h"

#include <QTcpServer>
#include <QTest>

namespace MC = MessageCatalogue;

namespace {

// A script's URL as the text the endpoints build and as the QUrl the exchange is given.
struct ScriptUrl
{
    // Empty when the site is not usable.
    QString text;
    // Has no host when the site is not usable, so it gives a request nowhere to go.
    QUrl sent;
};

// Builds the URL of one script by the route its kind of request takes: a post joins its server and
// action, while a fetch has one function for the text and another for the request. The id matters
// for delete and confirmation; add and operators ignore it.
ScriptUrl scriptUrl(const QString& script, const HelpdeskSite& site, const QString& prefix, const QString& id)
{
    using namespace HelpdeskEndpoints;
    if (script == QLatin1String("add") || script == QLatin1String("delete")) {
        // The post is given no fields for add, since just its server and action are read here.
        const FormPost post =
            script == QLatin1String("add") ? addPost(site, prefix, {}) : withdrawalPost(site, prefix, id);
        // As FormPostClient sends it.
        return {post.Server.url(post.Action), post.Server.requestUrl(post.Action)};
    }
    // The text and the QUrl come from two separate functions, so a change to one of them alone
    // makes scriptUrls fail.
    if (script == QLatin1String("operators"))
        return {operatorsUrl(site, prefix), operatorsFetch(site, prefix).url};
    // Whatever name was not matched above ends here, so rows must keep to the four names listed in
    // scriptUrls_data.
    return {confirmationUrl(site, prefix, id), confirmationFetch(site, prefix, id).url};
}

} // namespace

class HelpdeskSiteTest : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("origin"); // empty: not usable
        // Empty when the setting is usable; the parse slot also derives from this whether the site
        // must be valid.
        QTest::addColumn<QString>("error");

        // With no scheme written, http is taken, and no port is added to the origin.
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
        // The scheme is lower-cased while the host keeps its capitals.
        QTest::newRow("scheme in capitals") << "HTTPS://H"
                                            << "https://H" << QString();
        QTest::newRow("IPv6") << "https://[::1]:8443"
                              << "https://[::1]:8443" << QString();
        // Without a port the last colon still lies inside the brackets, so looking for the last
        // colon alone would cut the address and take "1]" for a port.
        QTest::newRow("IPv6 without port") << "[::1]"
                                           << "http://[::1]" << QString();
        QTest::newRow("IPv4 with port") << "127.0.0.1:8080"
                                        << "http://127.0.0.1:8080" << QString();
        // This row and the next hold the two ends of the accepted range, 1 and 65535; the rows for
        // 0 and 65536 below lie just outside it.
        QTest::newRow("lowest port") << "H:1"
                                     << "http://H:1" << QString();
        QTest::newRow("highest port") << "H:65535"
                                      << "http://H:65535" << QString();
        QTest::newRow("other scheme") << "ftp://H" << QString() << MC::ServerBadScheme;
        QTest::newRow("path") << "https://H/helpdesk" << QString() << MC::ServerHasPath;
        QTest::newRow("trailing slash") << "http://H/" << QString() << MC::ServerHasPath;
        QTest::newRow("query") << "H?x=1" << QString() << MC::ServerHasPath;
        // A fragment shares the path's error, as a query does: whatever follows the host and port
        // is too much.
        QTest::newRow("fragment") << "H#x" << QString() << MC::ServerHasPath;
        QTest::newRow("user name") << "https://user@H" << QString() << MC::ServerHasUser;
        QTest::newRow("space") << "H ost" << QString() << MC::ServerBadHost;
        // Spaces at either end are not trimmed away but make the host bad.
        QTest::newRow("leading space") << " H" << QString() << MC::ServerBadHost;
        QTest::newRow("trailing space") << "H " << QString() << MC::ServerBadHost;
        // Such a name is turned down as it stands, not converted to its ASCII form.
        QTest::newRow("letter outside ASCII") << "pomoc.př.cz" << QString() << MC::ServerBadHost;
        QTest::newRow("empty") << "" << QString() << MC::ServerBadHost;
        QTest::newRow("scheme only") << "https://" << QString() << MC::ServerBadHost;
        // The port is good here, so the missing host is what gets reported.
        QTest::newRow("port only") << ":8080" << QString() << MC::ServerBadHost;
        QTest::newRow("port not a number") << "H:80a" << QString() << MC::ServerBadPort;
        // A colon promises a port: with nothing after it the setting is bad and does not fall back
        // to the default.
        QTest::newRow("port empty") << "H:" << QString() << MC::ServerBadPort;
        QTest::newRow("port negative") << "H:-1" << QString() << MC::ServerBadPort;
        QTest::newRow("port too large") << "https://H:65536" << QString() << MC::ServerBadPort;
        // As a number this is 80, yet it is refused: five digits are enough for the highest port,
        // 65535.
        QTest::newRow("port of six digits") << "H:000080" << QString() << MC::ServerBadPort;
        QTest::newRow("port zero") << "H:0" << QString() << MC::ServerBadPort;
        // A colon after the closing bracket starts a port, so this is a port error; other text
        // straight after the bracket, as in "[::1]x" below, is a host error.
        QTest::newRow("IPv6 port not a number") << "[::1]:x" << QString() << MC::ServerBadPort;
        QTest::newRow("unclosed bracket") << "[::1" << QString() << MC::ServerBadHost;
        QTest::newRow("text after the bracket") << "[::1]x" << QString() << MC::ServerBadHost;
        // Brackets are for IPv6 addresses, so a name within them is no host.
        QTest::newRow("letters in brackets") << "[host]" << QString() << MC::ServerBadHost;
    }

    void parse()
    {
        QFETCH(QString, setting);
        QFETCH(QString, origin);
        QFETCH(QString, error);

        const HelpdeskSite site = HelpdeskSite::parse(setting);

        QCOMPARE(site.origin(), origin);
        QCOMPARE(site.error(), error);
        // Validity and the error text must agree: a site is valid exactly when it has no error.
        QCOMPARE(site.isValid(), error.isEmpty());
        // This holds for refused settings too: " H" comes back with its leading space.
        QCOMPARE(site.setting(), setting); // the window shows it as written
        if (site.isValid())
            QCOMPARE(site.usesTls(), origin.startsWith(QLatin1String("https://")));
    }

    // What settings and posts hold before anything is filled in goes nowhere.
    void theDefaultIsAnEmptySetting()
    {
        // A default-made site must behave like one parsed from empty text, its error included, so
        // code that forgets to fill in a site gets a refusal with a reason.
        const HelpdeskSite unset;
        const HelpdeskSite empty = HelpdeskSite::parse({});
        QVERIFY(!unset.isValid());
        QCOMPARE(unset.error(), empty.error());
        QCOMPARE(unset.setting(), QString());
        // The path is a good one, so the empty result comes from the site alone.
        QCOMPARE(unset.url(QStringLiteral("/a.php")), QString());
        // The host is checked apart from the text because this QUrl is what a request would be
        // sent to.
        QVERIFY(unset.requestUrl(QStringLiteral("/a.php")).host().isEmpty());
    }

    // The one rule for every URL: the origin, then the path as it stands, from the root.
    void urls_data()
    {
        // The setting is parsed anew for each row, and the path is then joined to its origin.
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("url"); // empty: nothing is sent
        QTest::newRow("host") << "H"
                              << "/helpdesk/request_add.php"
                              << "http://H/helpdesk/request_add.php";
        QTest::newRow("host:port keeps its port") << "H:8080"
                                                  << "/a.php"
                                                  << "http://H:8080/a.php";
        QTest::newRow("IPv6 with port") << "[::1]:1"
                                        << "/a.php"
                                        << "http://[::1]:1/a.php";
        QTest::newRow("IPv6") << "[::1]"
                              << "/a.php"
                              << "http://[::1]/a.php";
        QTest::newRow("https") << "https://H:8443"
                               << "/a.php"
                               << "https://H:8443/a.php";
        QTest::newRow("scheme in capitals") << "HTTP://H"
                                            << "/a.php"
                                            << "http://H/a.php";
        // A query in the path is passed on as it is, neither escaped nor cut off.
        QTest::newRow("path verbatim") << "H"
                                       << "/hdrequest_add.php?x=1"
                                       << "http://H/hdrequest_add.php?x=1";
        QTest::newRow("empty prefix stays on the host") << "H:8080"
                                                        << "request_add.php"
                                                        << "http://H:8080/request_add.php";
        QTest::newRow("prefix without leading slash") << "H"
                                                      << "hd/request_add.php"
                                                      << "http://H/hd/request_add.php";
        // An empty path becomes the root, so a usable site gives a URL with a path even then.
        QTest::newRow("empty path") << "H"
                                    << ""
                                    << "http://H/";
        QTest::newRow("other scheme") << "ftp://H"
                                      << "/a.php" << QString();
        QTest::newRow("empty setting") << ""
                                       << "/a.php" << QString();
    }

    void urls()
    {
        QFETCH(QString, setting);
        QFETCH(QString, path);
        QFETCH(QString, url);

        const HelpdeskSite site = HelpdeskSite::parse(setting);

        QCOMPARE(site.url(path), url);
        // The expected text goes through the same conversion as real requests, so a difference
        // here means that requestUrl started from another text than url.
        QCOMPARE(site.requestUrl(path), wireUrl(url));
        // This does not lean on wireUrl for its expected value: a host must be there exactly when
        // the row expects a URL.
        QCOMPARE(site.requestUrl(path).host().isEmpty(), url.isEmpty());
    }

    // Each script's URL, posts and fetches alike, as the text built and as the exchange is given it.
    void scriptUrls_data()
    {
        QTest::addColumn<QString>("script"); // add, delete, operators or confirmation
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("prefix");
        // Used by delete and confirmation; delete sends it in the body, so it does not show in
        // that script's URL.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("url"); // empty: nothing is sent

        QTest::newRow("add") << "add"
                             << "H"
                             << "/helpdesk/"
                             << "A17"
                             << "http://H/helpdesk/request_add.php";
        // Scheme and port must both survive: losing either would send the post to another service
        // on the same host.
        QTest::newRow("delete over https") << "delete"
                                           << "https://H:8443"
                                           << "/helpdesk/"
                                           << "A17"
                                           << "https://H:8443/helpdesk/request_delete_id.php";
        QTest::newRow("operators") << "operators"
                                   << "H"
                                   << "/helpdesk/"
                                   << ""
                                   << "http://H/helpdesk/active_ops.php";
        QTest::newRow("operators with a port") << "operators"
                                               << "H:8080"
                                               << "/helpdesk/"
                                               << ""
                                               << "http://H:8080/helpdesk/active_ops.php";
        QTest::newRow("operators, IPv6") << "operators"
                                         << "[::1]:8080"
                                         << "/helpdesk/"
                                         << ""
                                         << "http://[::1]:8080/helpdesk/active_ops.php";
        QTest::newRow("confirmation") << "confirmation"
                                      << "H"
                                      << "/helpdesk/"
                                      << "A17"
                                      << "http://H/helpdesk/request_confirm.php?id=A17";
        // The space becomes %20 and the "&" becomes %26, so the whole id stays one value; a bare
        // "&" would end it at "a b" and begin a second parameter, "c".
        QTest::newRow("confirmation, escaped id") << "confirmation"
                                                  << "H"
                                                  << "/helpdesk/"
                                                  << "a b&c"
                                                  << "http://H/helpdesk/request_confirm.php?id=a%20b%26c";
        // Without its leading "/" the prefix, glued to the host, would name another host.
        QTest::newRow("add, empty prefix") << "add"
                                           << "H:8080"
                                           << ""
                                           << "A17"
                                           << "http://H:8080/request_add.php";
        // A fetch is built by other functions than a post, so the rule for the missing "/" is
        // checked for both.
        QTest::newRow("operators, empty prefix") << "operators"
                                                 << "H:8080"
                                                 << ""
                                                 << ""
                                                 << "http://H:8080/active_ops.php";
        QTest::newRow("confirmation, prefix without leading slash")
            << "confirmation"
            << "H"
            << "hd/"
            << "A17"
            << "http://H/hd/request_confirm.php?id=A17";
        QTest::newRow("delete, prefix without leading slash") << "delete"
                                                              << "H"
                                                              << "hd/"
                                                              << "A17"
                                                              << "http://H/hd/request_delete_id.php";
        // The three rows from here on use a different error each, a path, a foreign scheme and an
        // empty setting, and each must leave the URL empty although prefix and script are good.
        QTest::newRow("add, not usable") << "add"
                                         << "https://H/helpdesk"
                                         << "/helpdesk/"
                                         << "A17" << QString();
        QTest::newRow("operators, not usable") << "operators"
                                               << "ftp://H"
                                               << "/helpdesk/"
                                               << "" << QString();
        QTest::newRow("confirmation, not usable") << "confirmation"
                                                  << ""
                                                  << "/helpdesk/"
                                                  << "A17" << QString();
    }

    void scriptUrls()
    {
        QFETCH(QString, script);
        QFETCH(QString, setting);
        QFETCH(QString, prefix);
        QFETCH(QString, id);
        QFETCH(QString, url);

        // Parsing happens here, so a refused setting still goes through the builders, which must
        // cope with a site that has an error.
        const ScriptUrl built = scriptUrl(script, HelpdeskSite::parse(setting), prefix, id);

        QCOMPARE(built.text, url);
        QCOMPARE(built.sent, wireUrl(url));
        // An empty host is what keeps a request with a bad setting from going anywhere.
        QCOMPARE(built.sent.host().isEmpty(), url.isEmpty());
    }

    // A bad setting sends nothing anywhere: neither the server it seems to name nor the default port.
    void badSettingSendsNothing_data()
    {
        QTest::addColumn<QString>("pattern"); // %1: the test server's port
        QTest::addColumn<QString>("error");

        QTest::newRow("other scheme") << "ftp://127.0.0.1:%1" << MC::ServerBadScheme;
        QTest::newRow("path") << "https://127.0.0.1:%1/helpdesk" << MC::ServerHasPath;
        QTest::newRow("user name") << "http://user@127.0.0.1:%1" << MC::ServerHasUser;
        // The first % is followed by a colon, not a digit, so QString::arg leaves it in the text
        // and it reaches the parser as a bad character.
        QTest::newRow("bad character") << "127.0.0.1%:%1" << MC::ServerBadHost;
        QTest::newRow("no host") << "http://:%1" << MC::ServerBadHost;
        QTest::newRow("bad port") << "127.0.0.1:%1x" << MC::ServerBadPort;
    }

    void badSettingSendsNothing()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, error);
        // Made before the setting is parsed, because its port goes into the pattern.
        TestHttpServer server;
        // Port 80 needs privileges; where it cannot be had, the test server alone is watched.
        QTcpServer defaultPort;
        int defaultPortConnections = 0;
        connect(&defaultPort, &QTcpServer::newConnection, this, [&] { ++defaultPortConnections; });
        const bool watchingDefaultPort = defaultPort.listen(QHostAddress::LocalHost, 80);
        // One parsed site serves all four requests below, so its error has to travel with it into
        // each of them.
        const HelpdeskSite site = HelpdeskSite::parse(pattern.arg(server.port()));
        const auto network = makeHelpdeskNetwork();
        // Both clients work on the one network, which is declared before them and is therefore
        // destroyed after them.
        FormPostClient posts(*network);
        ScannedFetchClient fetches(*network);

        // The result is kept and checked after the last request, so that the counts take in all
        // four.
        const PostResult added = posts.PostForm(HelpdeskEndpoints::addPost(site, "/helpdesk/", {{"ip", "1"}}),
                                                LocalExchangeWait());
        const PostResult withdrawn =
            posts.PostForm(HelpdeskEndpoints::withdrawalPost(site, "/helpdesk/", "A"), LocalExchangeWait());
        const ScanResult count =
            fetches.FetchScanned(HelpdeskEndpoints::operatorsFetch(site, "/helpdesk/"), LocalExchangeWait());
        const ScanResult answer = fetches.FetchScanned(
            HelpdeskEndpoints::confirmationFetch(site, "/helpdesk/", "A"), LocalExchangeWait());

        QVERIFY(!added.ok);
        // Both posts must report the parser's own text; a network error here would mean that
        // sending had been tried.
        QCOMPARE(added.sendError, error);
        QCOMPARE(withdrawn.sendError, error);
        QVERIFY(!count.found && !answer.found);
        // A connection counts even if no request follows it, as would happen when an https client
        // met this plain server.
        QCOMPARE(server.connectionCount(), 0);
        // The count is worth checking just when listening succeeded; otherwise it would be zero
        // whatever the clients did.
        if (watchingDefaultPort)
            QCOMPARE(defaultPortConnections, 0);
    }
};

// Runs the slots under a QCoreApplication, which gives the sockets an event loop without needing a
// display.
QTEST_GUILESS_MAIN(HelpdeskSiteTest)
#include "tst_helpdesksite.moc"
