/*
 * Sends helpdesk fetches and posts through a real tinyproxy process and checks the route each
 * takes and the headers it carries. The shared proxy forwards to the shared TestHttpServer, so a
 * request for a host name that cannot be resolved reaches that server only if the proxy carried
 * it. Before each case the proxy variables are reset and a new network is made, which the fetch
 * helper then uses. Cases about tunnels, credentials or exact headers start a proxy of their own
 * and build a local network for it.
 */
#include "control/LocalExchangeWait.h"
#include "control/MessageCatalogue.h"
#include "helpdesk/FormPostClient.h"
#include "helpdesk/HelpdeskNetwork.h"
#include "helpdesk/ScannedFetchClient.h"
#include "helpdesk/WireUrl.h"
#include "TestCertificates.h"
#include "TestHttpServer.h"

#include <QNetworkProxy>

#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A name no resolver knows: only a proxy that forwards it (to the test server) can reach it.
const QString ProxiedHost = QStringLiteral("helpdesk.proxied.invalid");
// Bounds for exchanges over TLS, whose handshake may take long on a busy machine: each ends with the
// server's answer or refusal, never with one of these.
constexpr int Never = 600000;

// Listening on port 0 lets the system pick an unused port. The probe closes on return, which
// leaves the number free for tinyproxy to bind.
quint16 freeLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Makes a single attempt of at most 200 ms, short enough to be polled while the proxy comes up.
bool accepting(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(200);
}

} // namespace

// The real HTTP proxy of the distribution, sending every request on to the test server as its upstream,
// or, without one, opening CONNECT tunnels itself.
class Tinyproxy
{
public:
    // basicAuth: "user password" that the proxy asks of every client.
    bool start(quint16 upstreamPort = 0, const QString& basicAuth = {})
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("tinyproxy"));
        // Without the program or a directory for its files the start fails, and the callers fail
        // their test with a message.
        if (program.isEmpty() || !m_dir.isValid())
            return false;
        m_port = freeLoopbackPort();
        QFile config(m_dir.filePath(QStringLiteral("tinyproxy.conf")));
        if (!config.open(QIODevice::WriteOnly))
            return false;
        // The log path is quoted because a temporary directory's name may contain spaces. The
        // tunnel test later searches this log for its CONNECT line.
        config.write(QStringLiteral("Port %1\nListen 127.0.0.1\nTimeout 30\nMaxClients 4\nLogLevel Connect\n"
                                    "LogFile \"%2\"\n")
                         .arg(m_port)
                         .arg(logFile())
                         .toLatin1());
        // With an upstream, tinyproxy passes requests on without resolving their host, which is
        // what makes the unknown name reachable. Port 0 leaves the line out, and the proxy then
        // connects to the target itself.
        if (upstreamPort > 0)
            config.write(QStringLiteral("Upstream http 127.0.0.1:%1\n").arg(upstreamPort).toLatin1());
        if (!basicAuth.isEmpty())
            config.write(QStringLiteral("BasicAuth %1\n").arg(basicAuth).toLatin1());
        // Closing writes out what is still buffered, so tinyproxy reads a complete configuration.
        config.close();
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The -d option keeps tinyproxy in the foreground, so m_process is the proxy itself and
        // ending it ends the proxy.
        m_process.start(program, {QStringLiteral("-d"), QStringLiteral("-c"), config.fileName()});
        // A started process is not yet a listening one. Waiting until the port accepts keeps the
        // first request from being refused.
        return m_process.waitForStarted() && QTest::qWaitFor([this] { return accepting(m_port); }, 30000);
    }

    ~Tinyproxy()
    {
        // The proxy gets up to 3 seconds to end by itself; QProcess kills one that is still
        // running when it is destroyed.
        m_process.terminate();
        m_process.waitForFinished(3000);
    }

    QByteArray url() const { return "http://127.0.0.1:" + QByteArray::number(m_port); }
    quint16 port() const { return m_port; }
    QString logFile() const { return m_dir.filePath(QStringLiteral("tinyproxy.log")); }
    QByteArray log() const
    {
        QFile file(logFile());
        // A log that cannot be opened yet reads as empty, so a caller can poll for a line before
        // the file exists.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    // Declared before m_process and so destroyed after it: the configuration and the log stay in
    // place until the process is gone.
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
};

class HelpdeskNetworkTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<HelpdeskNetwork> m_network;
    TestHttpServer m_server;
    Tinyproxy m_proxy;

    // Uses whatever m_network holds at the moment of the call and returns the text between the
    // operators marks, "3" for the server's default answer.
    ScanResult fetch(const QString& url)
    {
        ScannedFetchClient client(*m_network);
        return client.FetchScanned(wireUrl(url), {"<begin>", "<operators>", "</operators>"},
                                   LocalExchangeWait());
    }

private slots:
    void initTestCase()
    {
        // The server already has its port when the proxy starts, because that port is written into
        // the proxy's configuration as the upstream.
        QVERIFY2(m_proxy.start(m_server.port()), "tinyproxy could not be started");
        m_server.setDefaultResponse(TestHttpResponse::ok("<begin><operators>3</operators>"));
    }

    void init()
    {
        m_server.clearRequests();
        // The environment belongs to the whole process, so changes made by one case would reach
        // the next if they were not reset here.
        qputenv("http_proxy", m_proxy.url());
        qunsetenv("no_proxy");
        // A network of its own: a proxy looked up for an earlier case is kept for a while.
        m_network = makeHelpdeskNetwork();
    }

    void aFetchGoesThroughTheProxy()
    {
        const ScanResult result = fetch("http://" + ProxiedHost + "/helpdesk/active_ops.php");

        QCOMPARE(result.text, QStringLiteral("3"));
        QCOMPARE(m_server.requestCount(), 1);
        const TestHttpRequest& request = m_server.lastRequest();
        // A client names the full URL to a proxy and only the path to a server. The proxy keeps
        // the full form towards its upstream, so it is seen here.
        QVERIFY2(request.target.startsWith("http://" + ProxiedHost.toLatin1()), request.target);
        QCOMPARE(request.pathAndQuery(), QByteArray("/helpdesk/active_ops.php"));
        // The proxy adds Via itself, which shows that the request really passed through it.
        QVERIFY2(request.header("Via").contains("tinyproxy"), request.head());
        QCOMPARE(request.header("User-Agent"), QByteArray("WebData"));
    }

    void aPostGoesThroughTheProxy()
    {
        FormPostClient client(*m_network);
        FormPost post;
        post.Server = HelpdeskSite::parse(ProxiedHost);
        post.Action = QStringLiteral("/helpdesk/request_add.php");
        post.Items = {{"id", "A 17"}};

        const PostResult result = client.PostForm(post, LocalExchangeWait());

        QVERIFY(result.ok);
        QCOMPARE(m_server.requestCount(), 1);
        const TestHttpRequest& request = m_server.lastRequest();
        QCOMPARE(request.method, QByteArray("POST"));
        QVERIFY2(request.target.startsWith("http://" + ProxiedHost.toLatin1()), request.target);
        QCOMPARE(request.pathAndQuery(), QByteArray("/helpdesk/request_add.php"));
        // A form body writes the space as a plus.
        QCOMPARE(request.body, QByteArray("id=A+17"));
        QVERIFY2(request.header("Via").contains("tinyproxy"), request.head());
    }

    void noProxyIsHonoured()
    {
        // Set after init() has made the network, so the case relies on the proxy being looked up
        // when a request is made.
        qputenv("no_proxy", ProxiedHost.toLatin1());
        const ScanResult result = fetch("http://" + ProxiedHost + "/helpdesk/active_ops.php");
        // Without the proxy the name has to be resolved, which fails: no text comes back and the
        // server sees nothing.
        QVERIFY(result.text.isEmpty());
        QCOMPARE(m_server.requestCount(), 0);
    }

    // The system configuration never sends loopback addresses through the proxy.
    void loopbackIsReachedDirectly_data()
    {
        QTest::addColumn<QString>("host");
        QTest::newRow("127.0.0.1") << "127.0.0.1";
        QTest::newRow("localhost") << "localhost";
    }

    void loopbackIsReachedDirectly()
    {
        QFETCH(QString, host);
        // http_proxy is still set from init(), so a direct route here is the configuration's
        // choice. It shows in a target without a host and in the missing Via.
        const ScanResult result =
            fetch(QStringLiteral("http://%1:%2/helpdesk/active_ops.php").arg(host).arg(m_server.port()));
        QCOMPARE(result.text, QStringLiteral("3"));
        QCOMPARE(m_server.lastRequest().target, QByteArray("/helpdesk/active_ops.php"));
        QVERIFY(!m_server.lastRequest().hasHeader("Via"));
    }

    // Qt never sends loopback addresses through the system's proxy, so the tunnel's proxy is set here.
    void httpsGoesThroughAConnectTunnel()
    {
        TestCertificates certificates;
        QVERIFY2(certificates.make(), "the test certificates could not be made with openssl");
        TestHttpServer server(certificates.serverConfiguration(TestCertificates::Kind::Valid));
        server.setDefaultResponse(TestHttpResponse::ok("<begin><operators>4</operators>"));
        Tinyproxy tunnel;
        // Started without an upstream, so that it opens the tunnel to the TLS server itself.
        QVERIFY2(tunnel.start(), "tinyproxy could not be started");
        const auto network =
            makeHelpdeskNetwork(Never, certificates.trust(), Never,
                                {QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", tunnel.port())});
        ScannedFetchClient client(*network);

        const ScanResult result =
            client.FetchScanned(wireUrl(server.url("/helpdesk/active_ops.php")),
                                {"<begin>", "<operators>", "</operators>"}, LocalExchangeWait());

        QCOMPARE(result.text, QStringLiteral("4"));
        QCOMPARE(server.requestCount(), 1);
        // Inside the tunnel the server sees an ordinary direct request, so only the proxy's log
        // can show which way it came.
        QCOMPARE(server.lastRequest().target, QByteArray("/helpdesk/active_ops.php"));
        const QByteArray connect = "CONNECT 127.0.0.1:" + QByteArray::number(server.port());
        // The proxy writes its log independently of the answer, so the line is waited for and not
        // read just once.
        QVERIFY2(QTest::qWaitFor([&] { return tunnel.log().contains(connect); }, 30000), tunnel.log());
    }

    // A proxy that asks for credentials gets those of the proxy setting: Basic for plain http, whatever
    // Qt's tunnel speaks for https.
    void aProxyThatAsksForCredentials_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::addColumn<QString>("password");
        QTest::newRow("http, right") << false << "tajne";
        QTest::newRow("http, wrong") << false << "jine";
        QTest::newRow("https, right") << true << "tajne";
        QTest::newRow("https, wrong") << true << "jine";
    }

    void aProxyThatAsksForCredentials()
    {
        QFETCH(bool, tls);
        QFETCH(QString, password);
        // The proxy below is started with "jan tajne", so this one password is accepted.
        const bool right = password == QLatin1String("tajne");
        TestCertificates certificates;
        QVERIFY2(certificates.make(), "the test certificates could not be made with openssl");
        TestHttpServer tlsServer(certificates.serverConfiguration(TestCertificates::Kind::Valid));
        tlsServer.setDefaultResponse(TestHttpResponse::ok("A17"));
        Tinyproxy proxy;
        // For https the proxy opens tunnels itself; for plain http it forwards to m_server, which
        // the unresolvable host needs.
        QVERIFY2(proxy.start(tls ? 0 : m_server.port(), QStringLiteral("jan tajne")),
                 "tinyproxy could not be started");
        // Replaces the default answer for the rest of the run. The cases that follow use another
        // server or routes of their own.
        m_server.setDefaultResponse(TestHttpResponse::ok("A17"));
        // Through the system's configuration for plain http; loopback, where the tunnel leads, never is.
        ProxyChoice choice;
        // Left unset for plain http, so that the proxy and its credentials come from the
        // http_proxy variable set below.
        if (tls)
            choice.fixed =
                QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", proxy.port(), "jan", password);
        const auto network = makeHelpdeskNetwork(Never, certificates.trust(), Never, choice);
        QByteArray url = proxy.url();
        url.insert(7, "jan:" + QUrl::toPercentEncoding(password) + '@');
        qputenv("http_proxy", url);
        FormPostClient client(*network);
        FormPost post;
        // The https row needs the TLS server's full address; a bare host name is reached over
        // plain http.
        post.Server = HelpdeskSite::parse(tls ? tlsServer.url({}) : ProxiedHost);
        post.Action = QStringLiteral("/helpdesk/request_add.php");

        const PostResult result = client.PostForm(post, LocalExchangeWait());

        // Wrong ones never reach the helpdesk (this proxy answers them with a page of its own, 401).
        QCOMPARE(m_server.requestCount() + tlsServer.requestCount(), right ? 1 : 0);
        if (right) {
            QVERIFY2(result.ok, qPrintable(result.failure));
            QCOMPARE(result.body, QStringLiteral("A17"));
        } else if (tls) {
            // A refused tunnel ends the exchange before the helpdesk can answer, so the failure
            // names the proxy. The plain http row checks only that nothing reached the server.
            QCOMPARE(result.failure, MessageCatalogue::ExchangeProxyFailed);
        }
    }

    // Every header of a request through an HTTP proxy, in order: what goes to the server directly, with the
    // proxy's credentials last when its setting has a user name. https asks the proxy for a tunnel with
    // the request Qt's own tunnel sends.
    void theHeadThroughAProxy_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("post");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QByteArray>("requestLine");
        QTest::addColumn<QStringList>("names");

        // The expected request lines are built from the same URLs that are requested, since a
        // proxied plain request names the full URL.
        const QString http = "http://" + ProxiedHost;
        const QString add = http + "/helpdesk/request_add.php";
        const QString count = http + "/helpdesk/active_ops.php";
        const QStringList postNames{"Host",       "User-Agent",      "Content-Type",
                                    "Connection", "Accept-Encoding", "Content-Length"};
        const QStringList fetchNames{"Host",       "Cache-Control", "Pragma",
                                     "User-Agent", "Connection",    "Accept-Encoding"};
        QTest::newRow("post") << add << true << QString() << "POST " + add.toLatin1() + " HTTP/1.1"
                              << postNames;
        QTest::newRow("post, proxy credentials")
            << add << true << "jan"
            << "POST " + add.toLatin1() + " HTTP/1.1" << postNames + QStringList{"Proxy-Authorization"};
        QTest::newRow("fetch") << count << false << QString() << "GET " + count.toLatin1() + " HTTP/1.1"
                               << fetchNames;
        QTest::newRow("fetch, proxy credentials")
            << count << false << "jan"
            << "GET " + count.toLatin1() + " HTTP/1.1" << fetchNames + QStringList{"Proxy-Authorization"};
        // Credentials for a tunnel go only once the proxy asks for them.
        QTest::newRow("https: the tunnel")
            << "https://" + ProxiedHost + "/helpdesk/active_ops.php" << false << "jan"
            << "CONNECT " + ProxiedHost.toLatin1() + ":443 HTTP/1.1"
            << QStringList{"Proxy-Connection", "Host", "User-Agent"};
    }

    void theHeadThroughAProxy()
    {
        QFETCH(QString, url);
        QFETCH(bool, post);
        QFETCH(QString, user);
        QFETCH(QByteArray, requestLine);
        QFETCH(QStringList, names);
        // Records what the proxy would be sent.
        TestHttpServer proxy;
        // For https this plain server also answers the CONNECT, but there is no TLS behind it. The
        // fetch cannot succeed, and its result is not looked at.
        proxy.setDefaultResponse(TestHttpResponse::ok("<begin><operators>3</operators>"));
        // A row without a user name sets no password either, which stands for a proxy setting
        // without credentials.
        const QString password = user.isEmpty() ? QString() : QStringLiteral("tajne");
        const auto network = makeHelpdeskNetwork(
            HelpdeskNetwork::DefaultStallTimeoutMs, {}, HelpdeskNetwork::DefaultOverallTimeoutMs,
            {QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", proxy.port(), user, password)});

        if (post) {
            FormPostClient client(*network);
            FormPost form;
            // A post names its server and its path separately, so the row's URL is taken apart
            // here; the request line shows it put together again.
            form.Server = HelpdeskSite::parse(QUrl(url).host());
            form.Action = QUrl(url).path();
            form.Items = {{"id", "A17"}};
            client.PostForm(form, LocalExchangeWait());
        } else {
            ScannedFetchClient(*network).FetchScanned(
                wireUrl(url), {"<begin>", "<operators>", "</operators>"}, LocalExchangeWait());
        }

        // Only the first request is examined. For https that is the CONNECT, whatever the client
        // sends after it.
        QVERIFY(proxy.requestCount() > 0);
        const TestHttpRequest& request = proxy.requests().first();
        QCOMPARE(request.head().split('\r').first(), requestLine);
        QStringList sent;
        for (const auto& header : request.headers)
            sent.append(QString::fromLatin1(header.first));
        // Comparing whole lists makes a missing, extra, repeated or reordered header fail the row.
        QCOMPARE(sent, names);
        // The https row has a user name too but lists no such header, so it skips this check. In
        // the other rows the value is the Base64 form of "jan:tajne".
        if (names.contains("Proxy-Authorization"))
            QCOMPARE(request.header("Proxy-Authorization"), "Basic " + QByteArray("jan:tajne").toBase64());
    }

    void aRedirectIsFollowed()
    {
        // Takes the proxy out of this case, so that both requests counted below come straight from
        // the client.
        qunsetenv("http_proxy");
        // The redirect gives an absolute URL on the same server, so both steps are recorded in one
        // place.
        m_server.route("/old", TestHttpResponse::redirect(m_server.url("/new").toLatin1()));
        m_server.route("/new", TestHttpResponse::ok("<begin><operators>moved</operators>"));
        QCOMPARE(fetch(m_server.url("/old")).text, QStringLiteral("moved"));
        // One request for /old and one for /new: the redirect is followed once and nothing is
        // asked twice.
        QCOMPARE(m_server.requestCount(), 2);
    }
};

// A main function without a GUI still provides the event loop that the network and the waits need.
QTEST_GUILESS_MAIN(HelpdeskNetworkTest)
#include "tst_helpdesknetwork.moc"
