#include "control/LocalExchangeWait.h"
#include "control/MessageCatalogue.h"
#include "helpdesk/FormPostClient.h"
#include "helpdesk/HelpdeskNetwork.h"
#include "http/HttpTransfer.h"
#include "TestHttpServer.h"

#include <QNetworkProxy>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTcpSocket>
#include <QTest>

// Against the scripted proxies of ntlm-proxy.py, which this test's command starts beside it (on the Linux
// side, also when the test runs under Wine). They demand NTLM; the accepting one passes a request on once the
// authenticate message answers its challenge for TELVORA\jan with the password "tajne".
namespace {

const QString User = QStringLiteral("TELVORA\\jan");
const QString Password = QStringLiteral("tajne");
// A hang guard only: every case ends with an answer or a refusal long before.
constexpr int HangGuardMs = 120000;

struct ScriptedProxies
{
    quint16 accepting = 0;
    quint16 refusing = 0;
    quint16 tlsServer = 0; // the helpdesk over https, answering "A17"
};

ScriptedProxies scriptedProxies()
{
    const QList<QByteArray> ports = qgetenv("TELVORA_NTLM_PROXY").split(' ');
    if (ports.size() != 3)
        return {};
    return {quint16(ports[0].toUInt()), quint16(ports[1].toUInt()), quint16(ports[2].toUInt())};
}

// The requests the proxy saw since it was last asked, one line each: "CONNECTION METHOD TARGET
// AUTHORIZATION".
QStringList seenBy(quint16 proxyPort)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), proxyPort);
    if (!socket.waitForConnected(HangGuardMs))
        return {QStringLiteral("(no connection to the proxy)")};
    socket.write("GET /seen HTTP/1.1\r\nHost: proxy\r\n\r\n");
    QByteArray answer;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(HangGuardMs))
        answer += socket.readAll();
    answer += socket.readAll();
    const QString body = QString::fromUtf8(answer.mid(answer.indexOf("\r\n\r\n") + 4));
    return body.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString authorizationOf(const QString& line)
{
    return line.section(QLatin1Char(' '), 3);
}

QString connectionOf(const QString& line)
{
    return line.section(QLatin1Char(' '), 0, 0);
}

// Windows answers NTLM with SSPI; Linux offers a proxy Basic alone.
bool answersNtlm()
{
    return QSysInfo::productType() == QLatin1String("windows");
}

} // namespace

class ProxyAuthenticationTest : public QObject
{
    Q_OBJECT

    ScriptedProxies m_proxies;
    TestHttpServer m_server;

private slots:
    void initTestCase()
    {
        m_proxies = scriptedProxies();
        QVERIFY2(m_proxies.accepting,
                 "TELVORA_NTLM_PROXY is not set: run under tests/helpdesk/ntlm-proxy.py");
        m_server.setDefaultResponse(TestHttpResponse::ok("A17"));
    }

    // The proxy's challenge is answered (on Windows), and the request reaches the helpdesk through it; the
    // answer to the challenge goes on the connection that carried the challenge, as NTLM needs.
    void aProxyAskingForNtlm_data()
    {
        QTest::addColumn<bool>("https");
        QTest::newRow("http, the whole URL to the proxy") << false;
        QTest::newRow("https, a CONNECT tunnel") << true;
    }

    void aProxyAskingForNtlm()
    {
        QFETCH(bool, https);
        const QString url =
            https ? QStringLiteral("https://127.0.0.1:%1/helpdesk/active_ops.php").arg(m_proxies.tlsServer)
                  : m_server.url(QStringLiteral("/helpdesk/active_ops.php"));
        std::optional<QSslConfiguration> tls;
        if (https) {
            // The stand-in's certificate is a throw-away one; what is checked here is the way through the
            // proxy.
            tls = QSslConfiguration::defaultConfiguration();
            tls->setPeerVerifyMode(QSslSocket::VerifyNone);
        }
        HttpRequest request{"GET", QUrl(url), {{"User-Agent", "WebData"}, {"Connection", "close"}}, {}};
        HttpTransfer transfer(
            request,
            QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", m_proxies.accepting, User, Password), tls,
            1024);
        QSignalSpy finished(&transfer, &HttpTransfer::finished);
        transfer.start();
        QVERIFY(finished.wait(HangGuardMs));

        const QStringList seen = seenBy(m_proxies.accepting);
        qInfo().noquote() << "the proxy saw:" << seen.join(QStringLiteral(" | "));
        if (!answersNtlm()) {
            QCOMPARE(seen.size(), 1);
            if (https)
                QCOMPARE(transfer.socketError(), QAbstractSocket::ProxyAuthenticationRequiredError);
            else
                QCOMPARE(transfer.response().status(), 407);
            return;
        }
        QVERIFY2(!transfer.socketError(), qPrintable(transfer.socketErrorText()));
        QCOMPARE(transfer.response().status(), 200);
        QCOMPARE(transfer.response().body(), QByteArray("A17"));
        if (!https)
            QCOMPARE(m_server.requestCount(), 1);
        // Asked, negotiated, authenticated: nothing more.
        QCOMPARE(seen.size(), 3);
        QCOMPARE(authorizationOf(seen[0]), https ? QStringLiteral("-") : QStringLiteral("Basic"));
        QCOMPARE(authorizationOf(seen[1]), QStringLiteral("NTLM1"));
        QCOMPARE(authorizationOf(seen[2]), QStringLiteral("NTLM3 TELVORA\\jan valid"));
        QCOMPARE(connectionOf(seen[2]), connectionOf(seen[1]));
        m_server.clearRequests();
    }

    // A proxy that refuses the answer (or a wrong password) ends the exchange with the proxy-authentication
    // text after one handshake; it is not asked again.
    void aRefusedAnswer_data()
    {
        QTest::addColumn<bool>("https");
        QTest::addColumn<bool>("refusing");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("lastAnswer");
        QTest::newRow("http, refused") << false << true << Password << "NTLM3 TELVORA\\jan valid";
        QTest::newRow("https, refused") << true << true << Password << "NTLM3 TELVORA\\jan valid";
        QTest::newRow("http, wrong password") << false << false << "jine"
                                              << "NTLM3 TELVORA\\jan invalid";
        QTest::newRow("https, wrong password") << true << false << "jine"
                                               << "NTLM3 TELVORA\\jan invalid";
    }

    void aRefusedAnswer()
    {
        QFETCH(bool, https);
        QFETCH(bool, refusing);
        QFETCH(QString, password);
        QFETCH(QString, lastAnswer);
        const quint16 proxyPort = refusing ? m_proxies.refusing : m_proxies.accepting;
        ProxyChoice choice;
        choice.fixed = QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", proxyPort, User, password);
        const auto network = makeHelpdeskNetwork(HangGuardMs, {}, HangGuardMs, choice);
        FormPostClient client(*network);
        FormPost post;
        post.Server = HelpdeskSite::parse(https ? QStringLiteral("https://helpdesk.proxied.invalid")
                                                : QStringLiteral("helpdesk.proxied.invalid"));
        post.Action = QStringLiteral("/helpdesk/request_add.php");
        post.Items = {{"jmeno", "Jan"}};

        const PostResult result = client.PostForm(post, LocalExchangeWait());

        QVERIFY(!result.ok);
        QCOMPARE(result.failure, MessageCatalogue::ExchangeProxyAuthentication);
        const QStringList seen = seenBy(proxyPort);
        qInfo().noquote() << "the proxy saw:" << seen.join(QStringLiteral(" | "));
        QCOMPARE(seen.size(), answersNtlm() ? 3 : 1);
        if (answersNtlm())
            QCOMPARE(authorizationOf(seen.last()), lastAnswer);
    }
};

QTEST_GUILESS_MAIN(ProxyAuthenticationTest)
#include "tst_proxyauthentication.moc"
