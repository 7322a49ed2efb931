#include "control/LocalExchangeWait.h"
#include "helpdesk/FormPostClient.h"
#include "helpdesk/HelpdeskNetwork.h"
#include "helpdesk/ScannedFetchClient.h"
#include "helpdesk/WireUrl.h"
#include "http/ProxyLookup.h"
#include "SlowProxyFactory.h"
#include "TestHttpServer.h"

#include <QTest>
#include <QTimer>

#include <thread>

namespace {

const QByteArray Answer = "<begin><operators>2</operators>";
const ScanMarkers Markers{"<begin>", "<operators>", "</operators>"};
// Longer than CTest gives the whole test: never what ends an exchange here unless a row says so.
constexpr int Patient = 600000;

} // namespace

// The proxy of each exchange is asked of the proxy factory on a thread of its own, as a step of the
// exchange within its bounds, and the answer is kept per URL for a while.
class ProxyLookupTest : public QObject
{
    Q_OBJECT

    TestHttpServer m_server;

    std::unique_ptr<HelpdeskNetwork> networkAsking(std::shared_ptr<SlowProxyFactory> factory,
                                                   int stallMs = Patient,
                                                   int keepMs = ProxyLookup::DefaultKeepMs)
    {
        return std::make_unique<HelpdeskNetwork>(stallMs, TlsPolicy{}, Patient,
                                                 ProxyChoice{{}, std::move(factory), keepMs});
    }

private slots:
    void initTestCase() { m_server.setDefaultResponse(TestHttpResponse::ok(Answer)); }

    void init() { m_server.clearRequests(); }

    void answersAreKeptPerUrl_data()
    {
        QTest::addColumn<int>("keepMs");
        QTest::addColumn<QStringList>("paths"); // fetched one after the other
        QTest::addColumn<int>("asked");         // look-ups the factory answered
        QTest::newRow("one URL, kept") << ProxyLookup::DefaultKeepMs << QStringList{"/a", "/a", "/a"} << 1;
        QTest::newRow("one URL, not kept") << 0 << QStringList{"/a", "/a", "/a"} << 3;
        QTest::newRow("two URLs, kept")
            << ProxyLookup::DefaultKeepMs << QStringList{"/a", "/b", "/a", "/b"} << 2;
    }

    void answersAreKeptPerUrl()
    {
        QFETCH(int, keepMs);
        QFETCH(QStringList, paths);
        QFETCH(int, asked);
        const auto factory = std::make_shared<SlowProxyFactory>();
        factory->release();
        const auto network = networkAsking(factory, Patient, keepMs);
        ScannedFetchClient client(*network);

        for (const QString& path : paths)
            QCOMPARE(client.FetchScanned(wireUrl(m_server.url(path)), Markers, LocalExchangeWait()).text,
                     QStringLiteral("2"));

        QCOMPARE(m_server.requestCount(), paths.size());
        QCOMPARE(factory->asked(), asked);
        QVERIFY2(!factory->askedOn(std::this_thread::get_id()), "the proxy was looked up on the UI thread");
    }

    // Exchanges that start while a URL's look-up is on its way wait for that look-up, and each gets it.
    void exchangesAtOnceShareALookUp()
    {
        const auto factory = std::make_shared<SlowProxyFactory>();
        const auto network = networkAsking(factory);
        ScannedFetchClient client(*network);
        const ScannedFetch fetch{wireUrl(m_server.url(QStringLiteral("/a"))), Markers};
        QStringList texts;

        for (int i = 0; i < 3; ++i)
            client.FetchScannedLater(fetch, this,
                                     [&texts](const ScanResult& result) { texts.append(result.text); });
        QTRY_COMPARE(factory->asked(), 1);
        QCOMPARE(m_server.requestCount(), 0);
        factory->release();

        QTRY_COMPARE(texts, QStringList({"2", "2", "2"}));
        QCOMPARE(factory->asked(), 1);
    }

    // An exchange waits for its look-up in its own loop, which goes on running: here only a timer of this
    // thread lets the look-up answer at all.
    void theLoopRunsWhileALookUpWaits()
    {
        const auto factory = std::make_shared<SlowProxyFactory>();
        const auto network = networkAsking(factory);
        ScannedFetchClient client(*network);
        int ticksWhileAsked = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [&] {
            if (factory->asked() == 0 || factory->answered() > 0)
                return;
            if (++ticksWhileAsked == 5)
                factory->release();
        });
        tick.start(10);

        const ScanResult result =
            client.FetchScanned(wireUrl(m_server.url(QStringLiteral("/a"))), Markers, LocalExchangeWait());

        QCOMPARE(result.text, QStringLiteral("2"));
        QVERIFY2(ticksWhileAsked >= 5, QByteArray::number(ticksWhileAsked).constData());
    }

    // The look-up is a step of the exchange: one that outlasts the no-progress bound ends the exchange as a
    // silent server does, and nothing is sent. Its answer, when it comes, serves the next exchange.
    void aLookUpOutlastingTheBound()
    {
        const auto factory = std::make_shared<SlowProxyFactory>();
        const auto network = networkAsking(factory, 300);
        FormPostClient poster(*network);
        FormPost post;
        post.Server = HelpdeskSite::parse(m_server.hostAndPort());
        post.Action = QStringLiteral("/helpdesk/request_add.php");

        const PostResult timedOut = poster.PostForm(post, LocalExchangeWait());

        QVERIFY(!timedOut.ok);
        QCOMPARE(timedOut.sendTimedOutAfter, 300);
        QCOMPARE(m_server.requestCount(), 0);
        factory->release();
        QTRY_COMPARE(factory->answered(), 1);
        const PostResult next = poster.PostForm(post, LocalExchangeWait());
        QVERIFY2(next.ok, qPrintable(next.failure));
        QCOMPARE(m_server.requestCount(), 1);
        QCOMPARE(factory->asked(), 1);
    }
};

QTEST_GUILESS_MAIN(ProxyLookupTest)
#include "tst_proxylookup.moc"
