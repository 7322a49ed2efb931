#include "control/LocalExchangeWait.h"
#include "control/MessageCatalogue.h"
#include "helpdesk/FormPostClient.h"
#include "helpdesk/HelpdeskEndpoints.h"
#include "helpdesk/HelpdeskExchange.h"
#include "helpdesk/HelpdeskNetwork.h"
#include "helpdesk/ScannedFetchClient.h"
#include "http/TlsContextShare.h"
#include "TestCertificates.h"
#include "TestHttpServer.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace MC = MessageCatalogue;
using Kind = TestCertificates::Kind;

namespace {

const QString Prefix = QStringLiteral("/helpdesk/");
const QByteArray OperatorsPage = "<begin><operators>3</operators>";
constexpr int Never = 600000;

// A plain server that answers whatever arrives, a TLS hello included, as a web server does.
class PlainAnswerer
{
public:
    PlainAnswerer()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    socket->write(
                        "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    socket->disconnectFromHost();
                });
            }
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
};

// openssl's own test server, which answers every GET with a page that tells whether the handshake resumed
// a session ("Reused, TLSv1.3, ...") or was a full one ("New, ..."), and hands out session tickets.
class SessionReportingServer
{
public:
    // `protocol`: an option of s_server's that limits it to one TLS version, or none.
    bool start(const TestCertificates& certificates, const QString& protocol)
    {
        QStringList arguments{"s_server", "-www",
                              "-accept",  "0",
                              "-cert",    certificates.certificateFile(Kind::Valid),
                              "-key",     certificates.keyFile(Kind::Valid)};
        if (!protocol.isEmpty())
            arguments << protocol;
        m_process.start(QStringLiteral("openssl"), arguments);
        const QRegularExpression accepting(QStringLiteral("ACCEPT .*:(\\d+)\n"));
        QByteArray said;
        while (m_process.waitForReadyRead(Never)) {
            said += m_process.readAllStandardOutput();
            if (const auto match = accepting.match(QString::fromLatin1(said)); match.hasMatch()) {
                m_port = match.captured(1).toUShort();
                return true;
            }
        }
        return false;
    }
    QString url(const QString& path) const
    {
        return QStringLiteral("https://localhost:%1%2").arg(m_port).arg(path);
    }

private:
    QProcess m_process;
    quint16 m_port = 0;
};

ExchangeOutcome exchange(HelpdeskNetwork& network, const QString& url)
{
    HelpdeskExchange::Request request;
    request.url = QUrl(url);
    request.userAgent = "WebData";
    HelpdeskExchange exchange(network, request);
    exchange.start();
    if (!QTest::qWaitFor([&] { return exchange.hasEnded(); }, Never))
        return {};
    return exchange.outcome();
}

} // namespace

class HelpdeskTlsTest : public QObject
{
    Q_OBJECT

    TestCertificates m_certificates;

    // Without bounds any test run reaches: every case here ends with the server's answer or refusal, however
    // long a handshake takes on a busy machine.
    std::unique_ptr<HelpdeskNetwork> network(const QString& pins = {})
    {
        return makeHelpdeskNetwork(Never, m_certificates.trust(pins), Never);
    }

private slots:
    void initTestCase()
    {
        qunsetenv("http_proxy");
        qunsetenv("https_proxy");
        QVERIFY2(m_certificates.make(), "the test certificates could not be made with openssl");
    }

    // Every exchange of the support cycle, over TLS, as the server reads it.
    void theFourExchangesOverTls()
    {
        TestHttpServer server(m_certificates.serverConfiguration(Kind::Valid));
        server.setDefaultResponse(TestHttpResponse::ok("A17"));
        server.route("/helpdesk/active_ops.php", TestHttpResponse::ok(OperatorsPage));
        server.route("/helpdesk/request_confirm.php",
                     TestHttpResponse::ok("<begin><parametry>10.0.0.1</parametry>"));
        const HelpdeskSite setting =
            HelpdeskSite::parse(QStringLiteral("https://127.0.0.1:%1").arg(server.port()));
        const auto net = network();
        FormPostClient posts(*net);
        ScannedFetchClient fetches(*net);

        const PostResult added = posts.PostForm(
            HelpdeskEndpoints::addPost(setting, Prefix, {{"ip", "10.1.2.3"}}), LocalExchangeWait());
        const ScanResult count =
            fetches.FetchScanned(HelpdeskEndpoints::operatorsFetch(setting, Prefix), LocalExchangeWait());
        const ScanResult answer = fetches.FetchScanned(
            HelpdeskEndpoints::confirmationFetch(setting, Prefix, "A17"), LocalExchangeWait());
        const PostResult withdrawn =
            posts.PostForm(HelpdeskEndpoints::withdrawalPost(setting, Prefix, "A17"), LocalExchangeWait());

        QVERIFY2(added.ok, qPrintable(added.sendError));
        QCOMPARE(added.body, QStringLiteral("A17"));
        QCOMPARE(count.text, QStringLiteral("3"));
        QCOMPARE(answer.text, QStringLiteral("10.0.0.1"));
        QVERIFY(withdrawn.ok);
        QCOMPARE(server.requestCount(), 4);
        const QList<TestHttpRequest>& requests = server.requests();
        QCOMPARE(requests[0].method + ' ' + requests[0].target, QByteArray("POST /helpdesk/request_add.php"));
        QCOMPARE(requests[0].body, QByteArray("ip=10.1.2.3"));
        QCOMPARE(requests[1].method + ' ' + requests[1].target, QByteArray("GET /helpdesk/active_ops.php"));
        QCOMPARE(requests[2].target, QByteArray("/helpdesk/request_confirm.php?id=A17"));
        QCOMPARE(requests[3].method + ' ' + requests[3].target,
                 QByteArray("POST /helpdesk/request_delete_id.php"));
        QCOMPARE(requests[3].body, QByteArray("id=A17"));
        QCOMPARE(requests[3].header("Host"), QStringLiteral("127.0.0.1:%1").arg(server.port()).toLatin1());
    }

    // TLS 1.2 resumes the session a handshake ended with, TLS 1.3 one from a ticket sent after it.
    void everyExchangeDoesAFullHandshake_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::newRow("TLS 1.3") << QString();
        QTest::newRow("TLS 1.2") << QStringLiteral("-tls1_2");
    }

    // The TLS set-up is shared by the exchanges, the sessions the server hands out are not: each exchange
    // does a full handshake, also after its context was let go and made afresh.
    void everyExchangeDoesAFullHandshake()
    {
        QFETCH(QString, protocol);
        SessionReportingServer server;
        QVERIFY2(server.start(m_certificates, protocol), "openssl s_server did not start");
        // The server resumes a session that a client offers (curl offers its last one on the next transfer).
        QProcess curl;
        curl.start(QStringLiteral("curl"), {"-s", "--cacert", m_certificates.authorityFile(),
                                            server.url("/first"), server.url("/second")});
        QVERIFY(curl.waitForFinished(Never));
        QVERIFY2(curl.readAllStandardOutput().contains("\nReused, TLS"), "the server resumes no session");

        // A minute for each exchange, however busy the machine: one that hangs fails within it.
        const auto net = makeHelpdeskNetwork(60000, m_certificates.trust(), 60000);
        for (int run = 0; run < TlsContextShare::MaxLoans + 3; ++run) {
            const ExchangeOutcome outcome = exchange(*net, server.url(QStringLiteral("/run%1").arg(run)));
            QCOMPARE(outcome.status, 200);
            QVERIFY2(outcome.body.contains("\nNew, TLS"), qPrintable(QStringLiteral("exchange %1").arg(run)));
        }
    }

    // Servers that one network speaks to in turn are each verified on their own: what a shared set-up
    // learned of an earlier one trusts no later one.
    void oneNetworkJudgesEachServerAfresh()
    {
        const auto net = network();
        FormPostClient posts(*net);
        const QList<std::pair<Kind, QString>> servers = {
            {Kind::Valid, QString()},
            {Kind::UnknownIssuer, MC::TlsUntrusted},
            {Kind::Valid, QString()},
            {Kind::WrongName, MC::TlsWrongName},
            {Kind::SelfSigned, MC::TlsUntrusted},
            {Kind::ViaIntermediate, QString()},
            {Kind::Expired, MC::TlsExpired},
        };
        for (const auto& [kind, text] : servers) {
            TestHttpServer server(m_certificates.serverConfiguration(kind));
            server.setDefaultResponse(TestHttpResponse::ok(OperatorsPage));
            const HelpdeskSite setting =
                HelpdeskSite::parse(QStringLiteral("https://127.0.0.1:%1").arg(server.port()));
            const PostResult added = posts.PostForm(
                HelpdeskEndpoints::addPost(setting, Prefix, {{"ip", "10.1.2.3"}}), LocalExchangeWait());
            QCOMPARE(added.sendError, text);
            QCOMPARE(added.ok, text.isEmpty());
            QCOMPARE(server.requestCount(), text.isEmpty() ? 1 : 0);
        }
    }

    // What the user is told for each server that must not be trusted (empty: the exchange passes).
    void failingServers_data()
    {
        QTest::addColumn<QString>("server"); // "tls", "plain", "redirect" (to http) or "upgrade" (from http)
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("scheme");
        // whose key is pinned: "valid", "authority", "intermediate", "other" or none
        QTest::addColumn<QString>("pinFrom");
        QTest::addColumn<QString>(
            "appended"); // a certificate the server sends after its own: "valid", "authority"
        QTest::addColumn<QString>("text");

        const auto tls = [](const char* name, Kind kind, const QString& text) {
            QTest::newRow(name) << "tls" << int(kind) << "https" << QString() << QString() << text;
        };
        const auto pinned = [](const char* name, Kind kind, const char* pinFrom, const char* appended,
                               const QString& text) {
            QTest::newRow(name) << "tls" << int(kind) << "https" << pinFrom << appended << text;
        };
        tls("expired", Kind::Expired, MC::TlsExpired);
        tls("not yet valid", Kind::NotYetValid, MC::TlsNotYetValid);
        tls("wrong host name", Kind::WrongName, MC::TlsWrongName);
        tls("unknown issuer", Kind::UnknownIssuer, MC::TlsUntrusted);
        tls("self-signed", Kind::SelfSigned, MC::TlsUntrusted);
        pinned("pin mismatch", Kind::Valid, "other", "", MC::TlsPinMismatch);
        pinned("matching pin", Kind::Valid, "valid", "", QString());
        // A pin stands for the server's key or an issuer on the path verification took, up to the authority.
        pinned("pinned authority", Kind::Valid, "authority", "", QString());
        pinned("pinned intermediate", Kind::ViaIntermediate, "intermediate", "", QString());
        pinned("pinned authority above an intermediate", Kind::ViaIntermediate, "authority", "", QString());
        // Whatever else a server sends is public and proves nothing: a server with a certificate from
        // another trusted authority that appends the pinned one is an impostor.
        pinned("another authority's server with the pinned certificate appended", Kind::SecondAuthority,
               "valid", "valid", MC::TlsPinMismatch);
        pinned("another authority's server with the pinned authority appended", Kind::SecondAuthority,
               "authority", "authority", MC::TlsPinMismatch);
        // ... also when its issuer bears the pinned authority's name, so that names alone would lead there.
        pinned("an issuer named as the pinned authority, which is appended", Kind::ForgedIssuerName,
               "authority", "authority", MC::TlsPinMismatch);
        QTest::newRow("plain HTTP on the TLS port")
            << "plain" << 0 << "https" << QString() << QString() << MC::TlsNotSpoken;
        QTest::newRow("TLS to an http setting")
            << "tls" << int(Kind::Valid) << "http" << QString() << QString() << "*";
        QTest::newRow("https to http redirect")
            << "redirect" << int(Kind::Valid) << "https" << QString() << QString() << MC::TlsInsecureRedirect;
        // The authorities of CA_FILE hold after the upgrade too, though the first request was plain.
        QTest::newRow("http to https upgrade on the same host")
            << "upgrade" << int(Kind::Valid) << "http" << QString() << QString() << QString();
    }

    void failingServers()
    {
        QFETCH(QString, server);
        QFETCH(int, kind);
        QFETCH(QString, scheme);
        QFETCH(QString, pinFrom);
        QFETCH(QString, appended);
        QFETCH(QString, text);

        QSslConfiguration serverTls = m_certificates.serverConfiguration(Kind(kind));
        if (!appended.isEmpty())
            serverTls.setLocalCertificateChain(
                serverTls.localCertificateChain() +
                QSslCertificate::fromPath(m_certificates.dir() + '/' + appended + ".pem"));
        TestHttpServer tlsServer(serverTls);
        TestHttpServer plainTarget;
        PlainAnswerer plain;
        tlsServer.setDefaultResponse(TestHttpResponse::ok(OperatorsPage));
        plainTarget.setDefaultResponse(TestHttpResponse::ok(OperatorsPage));
        if (server == "redirect")
            tlsServer.setDefaultResponse(
                TestHttpResponse::redirect(plainTarget.url("/helpdesk/x").toLatin1()));
        if (server == "upgrade")
            plainTarget.setDefaultResponse(TestHttpResponse::redirect(
                QStringLiteral("https://127.0.0.1:%1/helpdesk/x").arg(tlsServer.port()).toLatin1(), 307));
        const quint16 port = server == "plain"     ? plain.port()
                             : server == "upgrade" ? plainTarget.port()
                                                   : tlsServer.port();
        const HelpdeskSite setting =
            HelpdeskSite::parse(scheme + QStringLiteral("://127.0.0.1:%1").arg(port));
        QString pins;
        if (pinFrom == "valid")
            pins = m_certificates.serverKeyPin(Kind::Valid);
        else if (pinFrom == "authority")
            pins = m_certificates.keyPin(m_certificates.authorityFile());
        else if (pinFrom == "intermediate")
            pins = m_certificates.keyPin(m_certificates.intermediateFile());
        else if (pinFrom == "other")
            pins = m_certificates.serverKeyPin(Kind::SelfSigned) + QStringLiteral(",AAAA");
        const auto net = network(pins);
        FormPostClient posts(*net);
        ScannedFetchClient fetches(*net);

        const PostResult added = posts.PostForm(
            HelpdeskEndpoints::addPost(setting, Prefix, {{"ip", "10.1.2.3"}}), LocalExchangeWait());
        const ScanResult count =
            fetches.FetchScanned(HelpdeskEndpoints::operatorsFetch(setting, Prefix), LocalExchangeWait());

        if (text.isEmpty()) {
            QVERIFY2(added.ok, qPrintable(added.sendError));
            QCOMPARE(count.text, QStringLiteral("3"));
            QCOMPARE(tlsServer.requestCount(), 2);
            return;
        }
        QVERIFY(!added.ok);
        QVERIFY2(count.text.isEmpty(), qPrintable(count.text));
        if (text == "*") // no TLS failure to name: the exchange fails as any broken one does
            QVERIFY2(!added.sendError.isEmpty() &&
                         !QStringList({MC::TlsExpired, MC::TlsNotYetValid, MC::TlsWrongName, MC::TlsUntrusted,
                                       MC::TlsPinMismatch, MC::TlsNotSpoken, MC::TlsUnverified,
                                       MC::TlsInsecureRedirect})
                              .contains(added.sendError),
                     qPrintable(added.sendError));
        else
            QCOMPARE(added.sendError, text);
        QCOMPARE(added.failure, added.sendError); // for the log as well as the box
        QCOMPARE(plainTarget.requestCount(), 0);
        if (server == "tls") // the post's fields never reached an untrusted server
            QCOMPARE(tlsServer.requestCount(), 0);
    }
};

QTEST_GUILESS_MAIN(HelpdeskTlsTest)
#include "tst_helpdesktls.moc"
