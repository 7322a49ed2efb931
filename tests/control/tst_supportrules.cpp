/*
 * Feeds the duration and argument functions from tables in which a row pairs an input with the
 * exact text expected, so a new case needs only a new row. The timer tests run the real event loop
 * instead. Silence can't be waited for directly, so they let a second timer of 5 ms tick beside
 * the one under test and compare counts once it has ticked often enough.
 */
#include "control/ConnectArgument.h"
#include "control/DurationText.h"
#include "control/IntervalTimer.h"

#include <QSignalSpy>
#include <QTest>

// The small rules of the support cycle: the duration display, the operator's connect argument and
// the timer that never fires at an interval of 0.
class SupportRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void duration_data();
    void duration();
    void connectArgumentOfAnswer_data();
    void connectArgumentOfAnswer();
    void timerWithoutIntervalNeverFires_data();
    void timerWithoutIntervalNeverFires();
    void timerIntervalChangeRestartsAndDisableStops();
};

void SupportRulesTest::duration_data()
{
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<QString>("text");

    constexpr qint64 second = 1000;
    constexpr qint64 hour = 3600 * second;
    // The cast matters: QTest requires the streamed type to match the column's, and a bare 0 would
    // be an int in a qint64 column.
    QTest::newRow("at consent") << qint64(0) << "00:00:00";
    QTest::newRow("under a second") << qint64(999) << "00:00:00";
    QTest::newRow("one hour") << hour << "01:00:00";
    // 46,800,000 + 420,000 + 59,000 = 47,279,000 ms, with a different value in each field so that
    // swapped fields would show.
    QTest::newRow("every field") << 13 * hour + 7 * 60 * second + 59 * second << "13:07:59";
    // 86,405,000 ms: the hours start again at 00 and the full day leaves no trace in the text.
    QTest::newRow("wraps after a day") << 24 * hour + 5 * second << "00:00:05";
    QTest::newRow("last second of a day") << 24 * hour - second << "23:59:59";
}

void SupportRulesTest::duration()
{
    QFETCH(qint64, elapsedMs);
    QFETCH(QString, text);
    QCOMPARE(durationText(elapsedMs), text);
}

void SupportRulesTest::connectArgumentOfAnswer_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("argument");

    QTest::newRow("parameters after ok") << "ok;10.0.0.5::5501"
                                         << "10.0.0.5::5501";
    QTest::newRow("only the first ; splits") << "a;b;c"
                                             << "b;c";
    QTest::newRow("no ;: the whole answer") << "10.0.0.5"
                                            << "10.0.0.5";
    QTest::newRow("trailing ;: empty") << "ok;"
                                       << "";
    QTest::newRow("leading ;") << ";x"
                               << "x";
    // Spaces at both ends and shell-like characters must come through as they are, with no
    // trimming or expansion.
    QTest::newRow("kept unchanged") << "ok; a b $(x) "
                                    << " a b $(x) ";
}

void SupportRulesTest::connectArgumentOfAnswer()
{
    QFETCH(QString, answer);
    QFETCH(QString, argument);
    QCOMPARE(connectArgument(answer), argument);
}

void SupportRulesTest::timerWithoutIntervalNeverFires_data()
{
    QTest::addColumn<int>("interval");
    QTest::newRow("zero") << 0;
    QTest::newRow("negative") << -5;
}

void SupportRulesTest::timerWithoutIntervalNeverFires()
{
    QFETCH(int, interval);
    IntervalTimer silent(interval);
    silent.setEnabled(true);
    QSignalSpy silentTicks(&silent, &IntervalTimer::timeout);

    // A working timer of the same kind proves the event loop ran long enough for many ticks.
    IntervalTimer reference(5);
    reference.setEnabled(true);
    QSignalSpy referenceTicks(&reference, &IntervalTimer::timeout);
    // Waiting here also runs the event loop for the silent timer; ten ticks of 5 ms take about 50
    // ms.
    QTRY_VERIFY(referenceTicks.count() >= 10);
    QCOMPARE(silentTicks.count(), 0);
    // Being enabled is a state of its own: it stays true although an interval of 0 or -5 yields no
    // ticks.
    QVERIFY(silent.isEnabled());
}

void SupportRulesTest::timerIntervalChangeRestartsAndDisableStops()
{
    IntervalTimer timer(0);
    QSignalSpy ticks(&timer, &IntervalTimer::timeout);
    timer.setEnabled(true);
    timer.setInterval(5); // an enabled timer with a usable interval starts counting
    QTRY_VERIFY(ticks.count() >= 2);

    timer.setEnabled(false);
    // Read after disabling, because the wait above may end with more than two ticks.
    const int stoppedAt = ticks.count();
    IntervalTimer reference(5);
    reference.setEnabled(true);
    QSignalSpy referenceTicks(&reference, &IntervalTimer::timeout);
    QTRY_VERIFY(referenceTicks.count() >= 5);
    QCOMPARE(ticks.count(), stoppedAt);
}

QTEST_GUILESS_MAIN(SupportRulesTest)
#include "tst_supportrules.moc"
