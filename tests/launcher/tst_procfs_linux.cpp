/*
 * Checks the reading of process data from /proc and the question whether a pidfd's process has
 * ended. The two parsers are fed literal byte strings from data tables, then the readers are tried
 * on this very process and a forked child. The last test aims a stream of signals at the thread
 * that asks hasEnded(), so that an interrupted call would show up as a false end. Both forking
 * tests reap their child themselves.
 */
#include "launcher/Pidfd_linux.h"
#include "launcher/ProcFs_linux.h"

#include <QTest>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <pthread.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

class ProcFsTest : public QObject
{
    Q_OBJECT
private slots:
    void processStat_data();
    void processStat();
    void childList_data();
    void childList();
    void readsThisProcess();
    void aLiveProcessIsNotTakenForEndedWhileSignalsArrive();
};

void ProcFsTest::processStat_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("parent");
    QTest::addColumn<char>("state");
    QTest::newRow("plain") << QByteArray("1234 (sleep) S 1 1234 1234 0 -1") << true << qint64(1) << 'S';
    QTest::newRow("zombie") << QByteArray("77 (sh) Z 76 77 77 0") << true << qint64(76) << 'Z';
    // The name may hold blanks and parentheses, so the last ')' ends it: here what follows is "R 8
    // 9 9", state R and parent 8. Stopping at the first ')' would give b as the state.
    QTest::newRow("blanks and parentheses in the name")
        << QByteArray("9 (a) b (c) R 8 9 9\n") << true << qint64(8) << 'R';
    QTest::newRow("parent last") << QByteArray("9 (x) S 3") << true << qint64(3) << 'S';
    QTest::newRow("empty") << QByteArray() << false << qint64(0) << '\0';
    QTest::newRow("no name") << QByteArray("9 x S 3 4") << false << qint64(0) << '\0';
    QTest::newRow("cut after the name") << QByteArray("9 (x)") << false << qint64(0) << '\0';
    QTest::newRow("cut after the state") << QByteArray("9 (x) S") << false << qint64(0) << '\0';
    QTest::newRow("parent not a number") << QByteArray("9 (x) S p 4") << false << qint64(0) << '\0';
    QTest::newRow("negative parent") << QByteArray("9 (x) S -3 4") << false << qint64(0) << '\0';
}

void ProcFsTest::processStat()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    QFETCH(qint64, parent);
    QFETCH(char, state);
    const std::optional<ProcessStat> stat = parseProcessStat(text);
    QCOMPARE(stat.has_value(), valid);
    if (!valid)
        return;
    QCOMPARE(stat->parent, parent);
    QCOMPARE(stat->state, state);
}

void ProcFsTest::childList_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<qint64>>("pids");
    QTest::newRow("empty") << QByteArray() << QList<qint64>{};
    QTest::newRow("one, with the kernel's trailing blank") << QByteArray("42 ") << QList<qint64>{42};
    QTest::newRow("several") << QByteArray("5 6 700\n") << QList<qint64>{5, 6, 700};
    QTest::newRow("no trailing blank") << QByteArray("5 6") << QList<qint64>{5, 6};
    QTest::newRow("zero is no process") << QByteArray("0 3") << QList<qint64>{3};
}

void ProcFsTest::childList()
{
    QFETCH(QByteArray, text);
    QFETCH(QList<qint64>, pids);
    std::vector<qint64> parsed{1}; // appended to what is there
    parseChildList(text, parsed);
    // The list starts with the same 1 as the parsed vector, so the row "5 6" must give 1, 5, 6; a
    // parser that cleared the vector first would fail.
    QList<qint64> expected{1};
    expected.append(pids);
    QCOMPARE(QList<qint64>(parsed.begin(), parsed.end()), expected);
}

void ProcFsTest::readsThisProcess()
{
    const std::optional<ProcessStat> stat = readProcessStat(getpid());
    QVERIFY(stat.has_value());
    QCOMPARE(stat->parent, qint64(getppid()));
    // A process that reads its own state is running while it does so, hence R.
    QCOMPARE(stat->state, 'R');
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    // Whether the child has exited by now does not matter: until waitpid() it stays in the list,
    // as a zombie at the latest.
    const std::vector<qint64> children = childrenOf(getpid());
    QVERIFY(std::find(children.begin(), children.end(), qint64(child)) != children.end());
    waitpid(child, nullptr, 0);
    QVERIFY(!readProcessStat(child).has_value());
}

void ProcFsTest::aLiveProcessIsNotTakenForEndedWhileSignalsArrive()
{
    const pid_t child = fork();
    if (child == 0) {
        for (;;)
            pause();
    }
    QVERIFY(child > 0);
    const int pidfd = openPidfd(child);
    QVERIFY(pidfd >= 0);

    // A handler without SA_RESTART, as the signal pipe's, and a stream of signals to this thread.
    struct sigaction interrupting
    {
    };
    // The handler does nothing, but unlike SIG_IGN it lets a signal break off a blocking call with
    // EINTR.
    interrupting.sa_handler = [](int) {
    };
    struct sigaction before
    {
    };
    sigaction(SIGUSR1, &interrupting, &before);
    std::atomic<bool> stop = false;
    const pthread_t looker = pthread_self();
    std::thread sender([&] {
        while (!stop)
            pthread_kill(looker, SIGUSR1);
    });
    // Counted here and compared at the very end: a failing check inside the loop would return with
    // the sender thread still joinable, which terminates the program.
    int takenForEnded = 0;
    for (int i = 0; i < 20000; ++i)
        takenForEnded += hasEnded(pidfd) ? 1 : 0;
    stop = true;
    sender.join();
    // This has to follow the join, since a SIGUSR1 still to come would end the test process under
    // the default action.
    sigaction(SIGUSR1, &before, nullptr);

    kill(child, SIGKILL);
    // The counterpart of the loop above: a real end must be seen, so an answer that is constantly
    // false does not pass.
    QTRY_VERIFY_WITH_TIMEOUT(hasEnded(pidfd), 10000);
    waitpid(child, nullptr, 0);
    close(pidfd);
    QCOMPARE(takenForEnded, 0);
}

QTEST_GUILESS_MAIN(ProcFsTest)
#include "tst_procfs_linux.moc"
