/*
 * Raises real signals in the test process and checks how the pipe hands them on: to an earlier
 * handler at once, to the subscribers later from the event loop. The pipe is a single shared
 * instance that outlives each test, so subscriptions and handlers have to be undone before a test
 * returns.
 */
#include "platform/SignalPipe_linux.h"

#include <QTest>

#include <csignal>
#include <memory>

namespace {

// The handler that was installed before the pipe's, which the pipe must pass each signal on to.
volatile sig_atomic_t s_earlierHandlerCalls = 0;

void earlierHandler(int)
{
    // A plain assignment, because C++20 deprecates ++ on a volatile object.
    s_earlierHandlerCalls = s_earlierHandlerCalls + 1;
}

} // namespace

class SignalPipeTest : public QObject
{
    Q_OBJECT
private slots:
    void deliversEachSignalToItsSubscribersOnTheEventLoop();
    void destroyedSubscriberIsNotCalled();
    void unsubscribingRestoresTheEarlierHandler();
};

void SignalPipeTest::deliversEachSignalToItsSubscribersOnTheEventLoop()
{
    QObject first;
    QObject second;
    int firstOnUsr1 = 0;
    int secondOnUsr1 = 0;
    int secondOnUsr2 = 0;
    SignalPipe& pipe = SignalPipe::instance();
    pipe.subscribe(SIGUSR1, &first, [&] { ++firstOnUsr1; });
    pipe.subscribe(SIGUSR1, &second, [&] { ++secondOnUsr1; });
    pipe.subscribe(SIGUSR2, &second, [&] { ++secondOnUsr2; });
    // A failed check returns from the function at once. The guard still unsubscribes then, before
    // the counters that the callbacks refer to are gone.
    auto unsubscribe = qScopeGuard([&] {
        pipe.unsubscribe(SIGUSR1, &first);
        pipe.unsubscribe(SIGUSR1, &second);
        pipe.unsubscribe(SIGUSR2, &second);
    });

    QCOMPARE(raise(SIGUSR1), 0);
    // raise() returns only after the handler has run, so counts still at zero show that the calls
    // were put off.
    QVERIFY2(firstOnUsr1 == 0 && secondOnUsr1 == 0, "called inside the signal handler");
    QTRY_COMPARE(firstOnUsr1, 1);
    QCOMPARE(secondOnUsr1, 1);
    QCOMPARE(secondOnUsr2, 0);

    QCOMPARE(raise(SIGUSR2), 0);
    QTRY_COMPARE(secondOnUsr2, 1);
    QCOMPARE(firstOnUsr1, 1);
    QCOMPARE(secondOnUsr1, 1);
}

void SignalPipeTest::destroyedSubscriberIsNotCalled()
{
    auto gone = std::make_unique<QObject>();
    QObject staying;
    int goneCalls = 0;
    int stayingCalls = 0;
    SignalPipe& pipe = SignalPipe::instance();
    pipe.subscribe(SIGUSR1, gone.get(), [&] { ++goneCalls; });
    pipe.subscribe(SIGUSR1, &staying, [&] { ++stayingCalls; });
    auto unsubscribe = qScopeGuard([&] { pipe.unsubscribe(SIGUSR1, &staying); });
    // Destroyed without unsubscribing: the pipe has to notice by itself.
    gone.reset();

    QCOMPARE(raise(SIGUSR1), 0);
    // Waiting for the other subscriber shows that the signal was delivered, so a zero for the
    // destroyed one does not just mean "not yet".
    QTRY_COMPARE(stayingCalls, 1);
    QCOMPARE(goneCalls, 0);
}

void SignalPipeTest::unsubscribingRestoresTheEarlierHandler()
{
    struct sigaction earlier = {};
    earlier.sa_handler = earlierHandler;
    sigemptyset(&earlier.sa_mask);
    struct sigaction before = {};
    QCOMPARE(sigaction(SIGUSR2, &earlier, &before), 0);
    // Puts back the action found before the test, even after a failed check.
    auto restore = qScopeGuard([&] { sigaction(SIGUSR2, &before, nullptr); });
    s_earlierHandlerCalls = 0;

    QObject subscriber;
    int calls = 0;
    SignalPipe& pipe = SignalPipe::instance();
    pipe.subscribe(SIGUSR2, &subscriber, [&] { ++calls; });
    QCOMPARE(raise(SIGUSR2), 0);
    QCOMPARE(s_earlierHandlerCalls, 1); // passed on at once, from the handler
    QTRY_COMPARE(calls, 1);

    pipe.unsubscribe(SIGUSR2, &subscriber);
    struct sigaction now = {};
    // Without a new action, sigaction() only reports the current one.
    QCOMPARE(sigaction(SIGUSR2, nullptr, &now), 0);
    QVERIFY2(now.sa_handler == earlierHandler, "the earlier handler is back");
    QCOMPARE(raise(SIGUSR2), 0);
    QCOMPARE(s_earlierHandlerCalls, 2);
    // Runs the event loop once more, so that a call still on its way would be counted.
    QTest::qWait(0);
    QCOMPARE(calls, 1);
}

QTEST_GUILESS_MAIN(SignalPipeTest)
#include "tst_signalpipe_linux.moc"
