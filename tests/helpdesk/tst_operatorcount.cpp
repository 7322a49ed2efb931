#include "control/OperatorCount.h"
#include "helpdesk/HelpdeskEndpoints.h"
#include "helpdesk/HelpdeskNetwork.h"
#include "helpdesk/ScannedFetchClient.h"
#include "RecordingPresentation.h"
#include "TestHttpServer.h"

#include <QTest>
#include <QTimer>

// Keeps every count shown, in order.
class CountingPresentation : public RecordingPresentation
{
public:
    QStringList counts;

    void setOperatorCount(const QString& text) override
    {
        counts.append(text);
        RecordingPresentation::setOperatorCount(text);
    }
};

class OperatorCountTest : public QObject
{
    Q_OBJECT

    // One refresh, waited for: the count never waits itself.
    void refresh()
    {
        m_count->timerOpsTimer();
        QTRY_VERIFY2_WITH_TIMEOUT(!m_count->inFlight(), "the answer never arrived", 60000);
    }

    std::unique_ptr<HelpdeskNetwork> m_network;
    std::unique_ptr<TestHttpServer> m_server;
    std::unique_ptr<ScannedFetchClient> m_operators;
    CountingPresentation m_presentation;
    std::unique_ptr<OperatorCount> m_count;

private slots:
    // Without bounds any test run reaches: a count ends with its answer, however busy the machine.
    void initTestCase() { m_network = makeHelpdeskNetwork(600000, TlsPolicy{}, 600000); }

    void init()
    {
        m_server = std::make_unique<TestHttpServer>();
        m_operators = std::make_unique<ScannedFetchClient>(*m_network);
        m_presentation = CountingPresentation();
        m_count = std::make_unique<OperatorCount>(*m_operators, m_presentation,
                                                  HelpdeskSite::parse(m_server->hostAndPort()),
                                                  QStringLiteral("/helpdesk/"));
    }

    void theCountIsShownAsSent_data()
    {
        QTest::addColumn<TestHttpResponse>("response");
        QTest::addColumn<QString>("shown");
        QTest::newRow("3") << TestHttpResponse::ok("<begin><operators>3</operators>") << "3";
        QTest::newRow("not a number")
            << TestHttpResponse::ok("<begin><operators>\x9E\xE1\x64n\xFD</operators>") << "žádný";
        QTest::newRow("spaces kept") << TestHttpResponse::ok("<begin><operators> 4 </operators>") << " 4 ";
        QTest::newRow("empty") << TestHttpResponse::ok("<begin><operators></operators>") << "?";
        QTest::newRow("no markers") << TestHttpResponse::ok("3") << "?";
        QTest::newRow("404") << TestHttpResponse::withStatus(404, "<begin><operators>3</operators>") << "?";
        QTest::newRow("no answer") << TestHttpResponse::misbehaving(TestHttpResponse::Behaviour::Stall)
                                   << "?";
    }

    void theCountIsShownAsSent()
    {
        QFETCH(TestHttpResponse, response);
        QFETCH(QString, shown);
        m_server->route("/helpdesk/active_ops.php", response);
        // Only a bound ends a server that falls silent.
        const auto bounded = makeHelpdeskNetwork(1000);
        ScannedFetchClient boundedFetch(*bounded);
        if (response.behaviour == TestHttpResponse::Behaviour::Stall)
            m_count = std::make_unique<OperatorCount>(boundedFetch, m_presentation,
                                                      HelpdeskSite::parse(m_server->hostAndPort()),
                                                      QStringLiteral("/helpdesk/"));

        refresh();

        QCOMPARE(m_server->requestCount(), 1);
        QCOMPARE(m_server->lastRequest().pathAndQuery(), QByteArray("/helpdesk/active_ops.php"));
        QCOMPARE(m_presentation.counts, QStringList{shown});
        QVERIFY2(m_presentation.journal.isEmpty(), "only the count changes");
    }

    void anUnreachableServerShowsTheUnknownCount()
    {
        m_server->route("/helpdesk/active_ops.php", TestHttpResponse::ok("<begin><operators>5</operators>"));
        refresh();
        QCOMPARE(m_presentation.operators, QStringLiteral("5"));
        m_server->stopListening();

        refresh();

        QCOMPARE(m_presentation.operators, QStringLiteral("?"));
    }

    // The window and the user's input never wait for the count: the call starts the fetch and returns
    // without running the event loop, and the label changes only when the answer comes.
    void theCountNeverWaits()
    {
        m_server->route("/helpdesk/active_ops.php", TestHttpResponse::ok("<begin><operators>4</operators>"));
        m_server->holdAnswers(true);
        bool otherEventsRan = false;
        QTimer::singleShot(0, this, [&] { otherEventsRan = true; });

        m_count->timerOpsTimer();

        QVERIFY2(!otherEventsRan, "the call ran the event loop");
        QVERIFY(m_count->inFlight());
        QVERIFY(m_presentation.counts.isEmpty());
        QVERIFY(m_server->waitForRequests(1));
        m_server->holdAnswers(false);
        m_server->releaseHeld();
        QTRY_COMPARE(m_presentation.counts, QStringList{"4"});
    }

    void anAnswerAfterTheCountIsGoneIsDropped()
    {
        m_server->route("/helpdesk/active_ops.php", TestHttpResponse::ok("<begin><operators>4</operators>"));
        m_server->holdAnswers(true);
        m_count->timerOpsTimer();
        QVERIFY(m_server->waitForRequests(1));

        m_count.reset();
        m_server->holdAnswers(false);
        m_server->releaseHeld();
        // The exchange has ended once the network holds nothing of it any more.
        QTRY_VERIFY(m_network->exchanges().children().isEmpty());

        QVERIFY(m_presentation.counts.isEmpty());
    }

    void aTickDuringItsOwnFetchIsSkipped()
    {
        m_server->route("/helpdesk/active_ops.php", TestHttpResponse::ok("<begin><operators>7</operators>"));
        m_server->holdAnswers(true);
        // The next tick falls due while the first fetch still waits for its answer.
        m_server->onRequest = [this](const TestHttpRequest&) {
            m_count->timerOpsTimer();
            m_server->holdAnswers(false); // this request is answered once the hook returns
        };

        refresh();

        QCOMPARE(m_server->requestCount(), 1);
        QCOMPARE(m_presentation.counts, QStringList{"7"});
        m_server->onRequest = nullptr;
        refresh();
        QCOMPARE(m_server->requestCount(), 2); // the guard let go
    }
};

QTEST_GUILESS_MAIN(OperatorCountTest)
#include "tst_operatorcount.moc"
