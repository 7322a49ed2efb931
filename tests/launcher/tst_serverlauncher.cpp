#include "launcher/ServerLauncher.h"
#include "launcher/ServerStarter.h"
#include "ProcessRunning.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <clocale>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString standInPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Pendrix.dll");
}

// Blocks until the process has ended, without reaping it, so that whoever watches it still can.
void waitUntilEnded(qint64 pid)
{
    // WNOWAIT leaves the child waitable, so a launcher or a later waitpid() can still collect its
    // status. Only an interrupted call is repeated; another error, such as ECHILD for a process
    // that is not our child, ends the wait too.
    siginfo_t info{};
    while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
}

using Containment = ServerLauncher::Containment;

// Collected by whoever had to: nothing of it is left, not even a zombie.
bool isGone(qint64 pid)
{
    // A zombie keeps its directory in /proc until it is waited for, so a missing directory proves
    // the reaping as well as the end.
    return !QFile::exists(QStringLiteral("/proc/%1").arg(pid));
}

// All three stay 0 when the process could not be read, which idsOf() returns for a missing or cut
// stat file.
struct ProcessIds
{
    qint64 parent = 0;
    qint64 group = 0;
    qint64 session = 0;
};

ProcessIds idsOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    // The name in parentheses may itself hold blanks and parentheses, so counting starts two
    // places after the last one. In "9 (a b) S 8 9 10" that leaves "S 8 9 10": field 0 is the
    // state, then parent 8, group 9 and session 10.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 4)
        return {};
    return {fields[1].toLongLong(), fields[2].toLongLong(), fields[3].toLongLong()};
}

// Turns the stand-in behaviours named on, until destroyed.
class StandInBehaviours
{
public:
    // Each NAME or NAME=VALUE; a bare name is set to 1.
    explicit StandInBehaviours(const QByteArrayList& behaviours)
    {
        for (const QByteArray& behaviour : behaviours) {
            // The split is at the first equals sign: "PENDRIX_STANDIN_CHILDREN=1200" sets that
            // variable to 1200, while "PENDRIX_STANDIN_FORK" has none and is set to 1. A server
            // has to be started while the object lives to see the variables.
            const qsizetype equals = behaviour.indexOf('=');
            m_names.append(equals < 0 ? behaviour : behaviour.left(equals));
            qputenv(m_names.last().constData(), equals < 0 ? QByteArray("1") : behaviour.mid(equals + 1));
        }
    }
    ~StandInBehaviours()
    {
        // The variables are removed, not put back to an earlier value, so two objects alive at
        // once should not name the same one.
        for (const QByteArray& name : std::as_const(m_names))
            qunsetenv(name.constData());
    }
    // A copy would unset the variables at its own end while the original still counted on them.
    StandInBehaviours(const StandInBehaviours&) = delete;
    StandInBehaviours& operator=(const StandInBehaviours&) = delete;

private:
    QByteArrayList m_names;
};

// The process's children as /proc lists them, over all its threads.
QList<qint64> childrenOf(qint64 pid)
{
    QList<qint64> children;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    // The kernel keeps a list of children for each thread, so the lists of all threads have to be
    // joined. A thread that ends between the listing and the open is passed over.
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile list(tasks + QLatin1Char('/') + task + QStringLiteral("/children"));
        if (!list.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& field : list.readAll().split(' ')) {
            // The list ends with a blank, so "42 " splits into "42" and an empty field; that one
            // converts to 0 and is dropped here.
            if (const qint64 child = field.trimmed().toLongLong(); child > 0)
                children.append(child);
        }
    }
    return children;
}

QJsonObject parseReport(const QByteArray& line)
{
    // A line that is not a JSON object gives an empty object, whose "pid" then reads as 0, a value
    // no started process has.
    return QJsonDocument::fromJson(line).object();
}

QStringList toStrings(const QJsonArray& array)
{
    QStringList strings;
    for (const QJsonValue& value : array)
        strings.append(value.toString());
    return strings;
}

} // namespace

// Lets the enumeration be a column of a data table, as in processGroup_data().
Q_DECLARE_METATYPE(ServerLauncher::Containment)

class ServerLauncherTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void commandLine_data();
    void commandLine();
    void argumentArrivesWhole_data();
    void argumentArrivesWhole();
    void secondStartWhileRunning();
    void failedStart_data();
    void failedStart();
    void exitCodes_data();
    void exitCodes();
    void handlerCanStartAgain();
    void reportOnlyFromEventLoop();
    void destroyedLauncherLeavesProgramRunning();
    void noDescriptorInherited();
    void processGroup_data();
    void processGroup();
    void terminalInterruptReachesOnlyADetachedServer();
    void stopEndsEveryDescendant_data();
    void stopEndsEveryDescendant();
    void stopSignalsNothingEnded_data();
    void stopSignalsNothingEnded();
    void startWhileAStopRuns();
    void adoptedProcessesAreCollected();
    void destroyedLauncherFinishesAStop_data();
    void destroyedLauncherFinishesAStop();
    void stopLeavesOtherProcessesAlone();
    void cleanupTestCase();

private:
    // The port is the one the system picked when init() opened the listener, so the argument is
    // good for the running test only.
    QString reachableArgument() const { return QStringLiteral("127.0.0.1::%1").arg(m_listener.serverPort()); }
    QString unreachableArgument();
    // Accepts the started stand-in's connection and returns its report line.
    QTcpSocket* acceptStandIn(QJsonObject* report);
    // The pid of the next report line on an accepted connection.
    static qint64 nextReportedPid(QTcpSocket* peer);
    // Meant for direct children: cleanup() asks waitpid() about the pid, which fails for a process
    // of another parent.
    void track(qint64 pid) { m_pids.append(pid); }
    // A process that is not our child (yet): held by a pidfd so that cleanup reaches no other.
    void trackDescendant(qint64 pid);

    // Shared by every launcher, as in the program.
    std::unique_ptr<ServerStarter> m_starter = ServerStarter::create();
    QTcpServer m_listener;
    qint64 m_bystander = 0; // our child from before any server, as a shell's would be
    QList<qint64> m_pids;
    // The descriptors are owned here; cleanup() sends SIGKILL through each one and closes it.
    QList<int> m_descendantPidfds;
};

void ServerLauncherTest::initTestCase()
{
    QVERIFY2(QFile::exists(standInPath()), qPrintable(standInPath()));
    std::setlocale(LC_ALL, "C"); // the system's error texts in their untranslated form
    // Forked before the first launcher starts anything, so it is a child that no stop may count
    // among a server's processes. stopLeavesOtherProcessesAlone() checks that it is still there.
    const pid_t bystander = fork();
    if (bystander == 0) {
        // The child must not return from this function, or it would go on as a second test runner.
        // pause() comes back after a handled signal, hence the loop.
        for (;;)
            pause();
    }
    QVERIFY(bystander > 0);
    m_bystander = bystander;
}

void ServerLauncherTest::cleanupTestCase()
{
    // Still 0 if the set-up failed before the fork, and kill() with pid 0 would signal our whole
    // process group.
    if (m_bystander > 0) {
        kill(static_cast<pid_t>(m_bystander), SIGKILL);
        waitpid(static_cast<pid_t>(m_bystander), nullptr, 0);
    }
}

void ServerLauncherTest::init()
{
    // No port is given, so the system picks a free one and test runs side by side do not collide.
    QVERIFY(m_listener.listen(QHostAddress::LocalHost));
}

void ServerLauncherTest::cleanup()
{
    m_listener.close();
    // Whatever a failed test left running; a program already reaped gives ECHILD and is not ours.
    for (qint64 pid : std::as_const(m_pids)) {
        // The result 0 means a child that still runs. Its pid cannot have passed to another
        // process, because a child keeps its pid until it is reaped, so the kill hits the right
        // one. A child that had already ended is reaped by this very call and needs no signal.
        if (waitpid(static_cast<pid_t>(pid), nullptr, WNOHANG) == 0) {
            kill(static_cast<pid_t>(pid), SIGKILL);
            waitpid(static_cast<pid_t>(pid), nullptr, 0);
        }
    }
    m_pids.clear();
    for (int pidfd : std::as_const(m_descendantPidfds)) {
        // The signal goes through the pidfd because the pid may belong to another process by now.
        // If the tracked process has ended, the call fails and nobody is signalled.
        syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0);
        close(pidfd);
    }
    m_descendantPidfds.clear();
}

void ServerLauncherTest::trackDescendant(qint64 pid)
{
    // From here on the descriptor stands for this process even if its pid is given out again. A
    // failed open adds nothing to the list.
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
    if (pidfd >= 0)
        m_descendantPidfds.append(pidfd);
}

qint64 ServerLauncherTest::nextReportedPid(QTcpSocket* peer)
{
    // A line that arrived together with an earlier one is already buffered and is taken without
    // waiting. The ten seconds hold for each wait, and a timeout or a closed connection gives 0,
    // which callers must check for.
    while (!peer->canReadLine()) {
        if (!peer->waitForReadyRead(10000))
            return 0;
    }
    return parseReport(peer->readLine()).value("pid").toInteger();
}

QString ServerLauncherTest::unreachableArgument()
{
    QTcpServer closed;
    if (!closed.listen(QHostAddress::LocalHost))
        return {};
    const quint16 port = closed.serverPort();
    closed.close();
    return QStringLiteral("127.0.0.1::%1").arg(port);
}

QTcpSocket* ServerLauncherTest::acceptStandIn(QJsonObject* report)
{
    // One wait may accept several connections at once (a server's and its service's, on a busy machine);
    // the next wait would then see none arrive.
    if (!m_listener.hasPendingConnections() && !m_listener.waitForNewConnection(10000))
        return nullptr;
    // The socket is a child object of the listener, which would delete it at the latest with
    // itself. Most callers put it into a unique_ptr to drop the connection at the end of the test.
    QTcpSocket* socket = m_listener.nextPendingConnection();
    while (!socket->canReadLine()) {
        // Null is returned on a timeout or an early disconnect, and the caller's report is then
        // left as it was.
        if (!socket->waitForReadyRead(10000))
            return nullptr;
    }
    *report = parseReport(socket->readLine());
    return socket;
}

void ServerLauncherTest::commandLine_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("expected");
    QTest::newRow("operator parameters") << "10.0.0.5::5501"
                                         << "./Pendrix.dll -sc -connect 10.0.0.5::5501 -run";
    // The command line is text for display and shows the blank as it is. What the program really
    // receives is checked in argumentArrivesWhole(), where such an argument stays in one piece.
    QTest::newRow("space left unquoted") << "a b"
                                         << "./Pendrix.dll -sc -connect a b -run";
}

void ServerLauncherTest::commandLine()
{
    QFETCH(QString, argument);
    QFETCH(QString, expected);
    QCOMPARE(commandLineFor(argument), expected);
    // The launcher tells the same after a start, even one that found no program.
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    ServerLauncher launcher(*m_starter, empty.path());
    // The empty directory holds no program, so the start has to fail; the command line must be set
    // nevertheless.
    QVERIFY(!launcher.StartServer(argument).ok);
    QCOMPARE(launcher.CommandLine(), expected);
}

void ServerLauncherTest::argumentArrivesWhole_data()
{
    QTest::addColumn<QString>("argument"); // MARKER stands for a file that must never be created
    QTest::newRow("spaces") << "a b  c";
    // Were the argument handed to a shell, this would create the marker file. The rows below try
    // the other ways in which a shell would act on a text.
    QTest::newRow("semicolon") << "x; touch MARKER";
    QTest::newRow("command substitution") << "$(touch MARKER)";
    QTest::newRow("back quotes") << "`touch MARKER`";
    QTest::newRow("pipe and redirection") << "x | tee MARKER > MARKER";
    QTest::newRow("leading dash") << "-run";
    QTest::newRow("quotes") << "'a' \"b\"";
    QTest::newRow("line break") << "a\nb";
    // An empty argument must still take its own place between "-connect" and "-run" instead of
    // vanishing.
    QTest::newRow("empty") << "";
    QTest::newRow("non-ASCII") << "Novák::5501";
}

void ServerLauncherTest::argumentArrivesWhole()
{
    QFETCH(QString, argument);
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString marker = temp.filePath(QStringLiteral("ran"));
    // The marker becomes a path in this row's own temporary directory, so a file found there can
    // only come from this start.
    argument.replace(QStringLiteral("MARKER"), marker);
    const QString reportPath = temp.filePath(QStringLiteral("report.json"));
    qputenv("PENDRIX_STANDIN_REPORT", QFile::encodeName(reportPath));
    // A failed check returns from the test early; the guard keeps the variable from reaching the
    // servers of later tests.
    auto restore = qScopeGuard([] { qunsetenv("PENDRIX_STANDIN_REPORT"); });

    ServerLauncher launcher(*m_starter);
    QSignalSpy ended(&launcher, &ServerLauncher::OnTerminate);
    const LaunchResult result = launcher.StartServer(argument);
    QVERIFY2(result.ok, qPrintable(result.error));
    track(launcher.processId());
    // The file is read only after the end of the program, when the report has been written in
    // full.
    QVERIFY(ended.wait(10000));

    QFile reportFile(reportPath);
    QVERIFY(reportFile.open(QIODevice::ReadOnly));
    const QJsonObject report = parseReport(reportFile.readAll());
    // The comparison covers the whole list: for "a b  c" there are five entries, with both inner
    // blanks kept in the fourth. The first entry is the full path, although the displayed command
    // line begins with "./".
    QCOMPARE(toStrings(report.value("argv").toArray()),
             (QStringList{standInPath(), "-sc", "-connect", argument, "-run"}));
    QVERIFY(!QFile::exists(marker));
}

void ServerLauncherTest::secondStartWhileRunning()
{
    ServerLauncher launcher(*m_starter);
    QSignalSpy ended(&launcher, &ServerLauncher::OnTerminate);
    QVERIFY(launcher.StartServer(reachableArgument()).ok);
    const qint64 pid = launcher.processId();
    track(pid);
    QJsonObject report;
    QTcpSocket* peer = acceptStandIn(&report);
    QVERIFY(peer);
    // The process that reports is the one the launcher names, so there is no shell or helper in
    // between whose pid would be watched instead.
    QCOMPARE(report.value("pid").toInteger(), pid);

    const LaunchResult second = launcher.StartServer(reachableArgument());
    QVERIFY(!second.ok);
    QCOMPARE(second.error, "Cannot perform this operation when process is running");
    QCOMPARE(launcher.state(), ServerLauncher::State::Watching);
    QCOMPARE(launcher.processId(), pid);
    QVERIFY(processRunning(pid));
    QCOMPARE(peer->state(), QAbstractSocket::ConnectedState);
    // A second server, had one been started in spite of the refusal, would show as a new
    // connection. The wait of 0 ms only looks and does not block.
    QVERIFY(!m_listener.hasPendingConnections() && !m_listener.waitForNewConnection(0));
    QCOMPARE(ended.count(), 0);

    peer->disconnectFromHost();
    QVERIFY(ended.wait(10000));
    QCOMPARE(ended.first().first().toUInt(), 0u);
    QCOMPARE(launcher.state(), ServerLauncher::State::Ready);
    QCOMPARE(launcher.processId(), 0);
    // One more turn of the event loop, so that a report sent twice would be counted.
    QCoreApplication::processEvents();
    QCOMPARE(ended.count(), 1);
    delete peer;
}

void ServerLauncherTest::failedStart_data()
{
    QTest::addColumn<QByteArray>("content"); // of the program file; null: no file at all
    QTest::addColumn<QFile::Permissions>("permissions");
    QTest::addColumn<QString>("error");

    const QFile::Permissions readable = QFile::ReadOwner | QFile::WriteOwner;
    const QFile::Permissions executable = readable | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    // The codes are the system's error numbers, ENOENT 2, EACCES 13 and ENOEXEC 8. The texts after
    // them match because initTestCase() set the C locale.
    QTest::newRow("missing") << QByteArray() << readable
                             << "System Error.  Code: 2.\r\nNo such file or directory";
    // The literal is in two parts because the escape would otherwise take the E as one more
    // hexadecimal digit.
    QTest::newRow("not executable") << QByteArray("\x7f"
                                                  "ELF")
                                    << readable << "System Error.  Code: 13.\r\nPermission denied";
    // The size is given because the bytes contain a null, at which a length taken from the text
    // would end after three bytes. The file is executable, so the start gets past the permission
    // check and fails on the content.
    QTest::newRow("not a program") << QByteArray("MZ\x90\x00 just bytes", 14) << executable
                                   << "System Error.  Code: 8.\r\nExec format error";
}

void ServerLauncherTest::failedStart()
{
    QFETCH(QByteArray, content);
    QFETCH(QFile::Permissions, permissions);
    QFETCH(QString, error);

    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QString program = directory.filePath(ServerLauncher::ProgramName);
    if (!content.isNull()) {
        QFile file(program);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        QVERIFY(file.setPermissions(permissions));
    }

    ServerLauncher launcher(*m_starter, directory.path());
    QSignalSpy ended(&launcher, &ServerLauncher::OnTerminate);
    const QString argument = unreachableArgument();
    const LaunchResult failed = launcher.StartServer(argument);
    QVERIFY(!failed.ok);
    QCOMPARE(failed.error, error);
    QCOMPARE(launcher.state(), ServerLauncher::State::Ready);

    // Once the program is there, the same launcher starts it; the failure itself was never reported.
    QFile::remove(program);
    // QFile::link() does not replace an existing file, so the faulty program had to be removed
    // first.
    QVERIFY(QFile::link(standInPath(), program));
    const LaunchResult later = launcher.StartServer(argument);
    QVERIFY2(later.ok, qPrintable(later.error));
    track(launcher.processId());
    QVERIFY(ended.wait(10000));
    // The spy has been listening since before the failed start. A report of that failure would
    // make this 2.
    QCOMPARE(ended.count(), 1);
    QCOMPARE(ended.first().first().toUInt(), 1u); // the stand-in could not connect
}

void ServerLauncherTest::exitCodes_data()
{
    QTest::addColumn<QString>("ending"); // how the stand-in is brought to its end
    QTest::addColumn<quint32>("exitCode");
    QTest::newRow("peer closes") << "close" << 0u;
    QTest::newRow("cannot connect") << "unreachable" << 1u;
    // An end by a signal is told as 128 plus its number: SIGTERM is 15 and gives 143, SIGKILL is 9
    // and gives 137. The rows above carry the program's own exit codes.
    QTest::newRow("terminated") << "SIGTERM" << quint32(128 + SIGTERM);
    QTest::newRow("killed") << "SIGKILL" << quint32(128 + SIGKILL);
}

void ServerLauncherTest::exitCodes()
{
    QFETCH(QString, ending);
    QFETCH(quint32, exitCode);

    ServerLauncher launcher(*m_starter);
    QList<quint32> reports;
    QList<ServerLauncher::State> statesSeen;
    connect(&launcher, &ServerLauncher::OnTerminate, this, [&](quint32 code) {
        reports.append(code);
        // The state is taken inside the handler, because the launcher must be ready again before
        // it reports. handlerCanStartAgain() depends on that order.
        statesSeen.append(launcher.state());
    });
    QVERIFY(launcher.StartServer(ending == "unreachable" ? unreachableArgument() : reachableArgument()).ok);
    const qint64 pid = launcher.processId();
    track(pid);

    std::unique_ptr<QTcpSocket> peer;
    if (ending != "unreachable") {
        QJsonObject report;
        peer.reset(acceptStandIn(&report));
        QVERIFY(peer);
        if (ending == "close")
            peer->disconnectFromHost();
        else
            QCOMPARE(kill(static_cast<pid_t>(pid), ending == "SIGTERM" ? SIGTERM : SIGKILL), 0);
    }
    QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 1, 10000);
    QCOMPARE(reports.first(), exitCode);
    QCOMPARE(statesSeen.first(), ServerLauncher::State::Ready);
}

void ServerLauncherTest::handlerCanStartAgain()
{
    ServerLauncher launcher(*m_starter);
    QList<LaunchResult> restarts;
    int reports = 0;
    const QString argument = unreachableArgument();
    connect(&launcher, &ServerLauncher::OnTerminate, this, [&] {
        // Only the first report starts another server. Each one ends by itself as it cannot
        // connect, so without the condition the restarts would go on without end. The second
        // report then shows that a server started from within the handler is watched like the
        // first.
        if (++reports == 1) {
            restarts.append(launcher.StartServer(argument));
            track(launcher.processId());
        }
    });
    QVERIFY(launcher.StartServer(argument).ok);
    track(launcher.processId());
    QTRY_COMPARE_WITH_TIMEOUT(reports, 2, 10000);
    QCOMPARE(restarts.size(), 1);
    QVERIFY2(restarts.first().ok, qPrintable(restarts.first().error));
    QCOMPARE(launcher.state(), ServerLauncher::State::Ready);
}

void ServerLauncherTest::reportOnlyFromEventLoop()
{
    // A program that is over before the start has returned.
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    // The link puts a program that ends at once with code 0 under the name the launcher looks for.
    QVERIFY(QFile::link(QStringLiteral("/bin/true"), directory.filePath(ServerLauncher::ProgramName)));
    ServerLauncher launcher(*m_starter, directory.path());
    QSignalSpy ended(&launcher, &ServerLauncher::OnTerminate);
    QVERIFY(launcher.StartServer(QString()).ok);
    const qint64 pid = launcher.processId();
    track(pid);
    // The program is certainly over after this, yet unreaped, so the count of 0 below shows that
    // the report waits for the event loop and does not come out of StartServer().
    waitUntilEnded(pid);
    QCOMPARE(ended.count(), 0);

    // A modal question's loop, which holds user input back, still delivers the end.
    QEventLoop loop;
    bool insideLoop = false;
    connect(&launcher, &ServerLauncher::OnTerminate, &loop, [&] {
        // Noted inside the handler, which tells a report delivered by this loop from one that
        // arrived before it ran.
        insideLoop = loop.isRunning();
        loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit); // only so that a fault cannot hang the test
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    QVERIFY(insideLoop);
    QCOMPARE(ended.count(), 1);
    QCOMPARE(ended.first().first().toUInt(), 0u);
}

void ServerLauncherTest::destroyedLauncherLeavesProgramRunning()
{
    auto launcher = std::make_unique<ServerLauncher>(*m_starter);
    bool reported = false;
    connect(launcher.get(), &ServerLauncher::OnTerminate, this, [&] { reported = true; });
    QVERIFY(launcher->StartServer(reachableArgument()).ok);
    const qint64 pid = launcher->processId();
    track(pid);
    QJsonObject report;
    std::unique_ptr<QTcpSocket> peer(acceptStandIn(&report));
    QVERIFY(peer);

    // No stop is under way here, so destruction must neither signal the server nor wait for it.
    // destroyedLauncherFinishesAStop() has the opposite case.
    launcher.reset();
    QVERIFY(processRunning(pid));
    QCoreApplication::processEvents();
    QCOMPARE(peer->state(), QAbstractSocket::ConnectedState);
    QVERIFY(processRunning(pid));

    // Its later end goes unreported and unreaped: it is ours to collect now.
    peer->disconnectFromHost();
    waitUntilEnded(pid);
    // Gives a watcher left behind by the launcher the chance to fire before the flag is checked.
    QCoreApplication::processEvents();
    QVERIFY(!reported);
    int status = -1;
    // Getting the pid back shows that nobody had reaped the child before; otherwise waitpid()
    // would fail with ECHILD.
    QCOMPARE(waitpid(static_cast<pid_t>(pid), &status, 0), static_cast<pid_t>(pid));
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
}

void ServerLauncherTest::noDescriptorInherited()
{
    // Descriptors without close-on-exec, as a library might leave them.
    const int opened = open("/dev/null", O_RDONLY);
    // Numbers below 3 would pass the check on the server's side without showing anything, so both
    // descriptors must lie above the standard three.
    QVERIFY(opened >= 3);
    // dup() gives a descriptor without close-on-exec whatever the original has.
    const int duplicate = dup(opened);
    QVERIFY(duplicate >= 3);
    auto closeThem = qScopeGuard([&] {
        close(opened);
        close(duplicate);
    });

    ServerLauncher launcher(*m_starter);
    QSignalSpy ended(&launcher, &ServerLauncher::OnTerminate);
    QVERIFY(launcher.StartServer(reachableArgument()).ok);
    track(launcher.processId());
    QJsonObject report;
    std::unique_ptr<QTcpSocket> peer(acceptStandIn(&report));
    QVERIFY(peer);

    const QJsonArray fds = report.value("fds").toArray();
    // Standard input, output and error are allowed. Anything higher was carried over from this
    // process, and the whole report is printed to show which.
    for (const QJsonValue& fd : fds)
        QVERIFY2(fd.toInt() <= 2, qPrintable(QJsonDocument(report).toJson(QJsonDocument::Compact)));

    peer->disconnectFromHost();
    QVERIFY(ended.wait(10000));
}

void ServerLauncherTest::processGroup_data()
{
    QTest::addColumn<Containment>("containment");
    QTest::newRow("detached: our group, never stopped") << Containment::Detached;
    QTest::newRow("contained: a group of its own") << Containment::Contained;
}

void ServerLauncherTest::processGroup()
{
    QFETCH(Containment, containment);
    const bool contained = containment == Containment::Contained;
    ServerLauncher launcher(*m_starter, {}, containment);
    // The grace time of a minute is far longer than the waits below. A contained server that is
    // gone within ten seconds therefore ended on the first signal and not on the kill that follows
    // the grace time.
    launcher.setStopGraceMs(60000);
    QSignalSpy ended(&launcher, &ServerLauncher::OnTerminate);
    QVERIFY(launcher.StartServer(reachableArgument()).ok);
    const qint64 pid = launcher.processId();
    track(pid);
    QJsonObject report;
    std::unique_ptr<QTcpSocket> peer(acceptStandIn(&report));
    QVERIFY(peer);
    // The leader of a group has the group's number as its pid, so a contained server must show its
    // own pid here and a detached one our group.
    QCOMPARE(getpgid(static_cast<pid_t>(pid)), contained ? static_cast<pid_t>(pid) : getpgrp());
    // A group of its own does not mean a session of its own: both kinds of server stay in ours.
    QCOMPARE(getsid(static_cast<pid_t>(pid)), getsid(0));

    // For a detached server the call returns false and changes nothing: it stays watched, no stop
    // is pending, and the connection has to end it.
    QCOMPARE(launcher.StopServer(), contained);
    if (contained) {
        QTRY_VERIFY_WITH_TIMEOUT(!processRunning(pid), 10000);
    } else {
        QCOMPARE(launcher.state(), ServerLauncher::State::Watching);
        QVERIFY(!launcher.stopPending());
        peer->disconnectFromHost();
        QVERIFY(ended.wait(10000));
    }
}

void ServerLauncherTest::terminalInterruptReachesOnlyADetachedServer()
{
    // A group of our own for this test, standing for the terminal's foreground job; we ignore its SIGINT.
    const pid_t formerGroup = getpgrp();
    // This must come before the servers start, as a detached one inherits the group it is started
    // from. A session leader may not change its group, and then the test is skipped.
    if (setpgid(0, 0) != 0)
        QSKIP("this test process leads its session and cannot change its process group");
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous = {};
    // The SIGINT sent to the group below reaches this process too, as its leader, so it has to be
    // ignored before that.
    sigaction(SIGINT, &ignore, &previous);
    // Later tests must find the former group and the former action again, also when a check here
    // fails and returns early.
    auto restore = qScopeGuard([&] {
        setpgid(0, formerGroup);
        sigaction(SIGINT, &previous, nullptr);
    });

    ServerLauncher detached(*m_starter, {}, Containment::Detached);
    ServerLauncher contained(*m_starter, {}, Containment::Contained);
    QList<quint32> detachedEnds;
    QList<quint32> containedEnds;
    connect(&detached, &ServerLauncher::OnTerminate, this, [&](quint32 code) { detachedEnds.append(code); });
    connect(&contained, &ServerLauncher::OnTerminate, this,
            [&](quint32 code) { containedEnds.append(code); });
    std::unique_ptr<QTcpSocket> peers[2];
    qint64 pids[2] = {};
    ServerLauncher* launchers[2] = {&detached, &contained};
    for (int i = 0; i < 2; ++i) {
        QVERIFY(launchers[i]->StartServer(reachableArgument()).ok);
        pids[i] = launchers[i]->processId();
        track(pids[i]);
        QJsonObject report;
        peers[i].reset(acceptStandIn(&report));
        QVERIFY(peers[i]);
    }

    // What a terminal does on Ctrl+C: SIGINT to its foreground process group.
    QCOMPARE(kill(-getpgrp(), SIGINT), 0);
    // SIGINT is 2, so the detached server's end is told as 130.
    QTRY_COMPARE_WITH_TIMEOUT(detachedEnds, QList<quint32>{quint32(128 + SIGINT)}, 10000);
    // Checked only after the detached server's end has been reported, so the signal has had its
    // effect by then.
    QVERIFY(processRunning(pids[1]));
    QCOMPARE(peers[1]->state(), QAbstractSocket::ConnectedState);
    QVERIFY(containedEnds.isEmpty());
    // The interrupt did not reach the contained server, so it has to be stopped explicitly.
    QVERIFY(contained.StopServer());
    QTRY_VERIFY_WITH_TIMEOUT(!contained.stopPending(), 10000);
}

void ServerLauncherTest::stopEndsEveryDescendant_data()
{
    QTest::addColumn<QByteArrayList>("behaviours"); // the stand-in's environment variables
    QTest::newRow("ends on SIGTERM") << QByteArrayList{};
    QTest::newRow("ignores SIGTERM: killed after the grace time")
        << QByteArrayList{"PENDRIX_STANDIN_IGNORE_TERM"};
    QTest::newRow("forked child ends") << QByteArrayList{"PENDRIX_STANDIN_FORK"};
    QTest::newRow("forked child ignoring SIGTERM is killed")
        << QByteArrayList{"PENDRIX_STANDIN_FORK", "PENDRIX_STANDIN_IGNORE_TERM"};
    QTest::newRow("service in a session of its own") << QByteArrayList{"PENDRIX_STANDIN_DAEMON"};
    QTest::newRow("service ignoring SIGTERM is killed")
        << QByteArrayList{"PENDRIX_STANDIN_DAEMON", "PENDRIX_STANDIN_IGNORE_TERM"};
    // With both set, the server ends by itself and only its descendants are left. The stop then
    // comes from the handler of its report, not from the test's main path.
    QTest::newRow("service left by a server that handed on and ended")
        << QByteArrayList{"PENDRIX_STANDIN_DAEMON", "PENDRIX_STANDIN_FORK"};
    // More pidfds than the usual descriptor limit of 1,024, and half of them outside the server's group.
    QTest::newRow("1,200 children ignoring SIGTERM are killed")
        << QByteArrayList{"PENDRIX_STANDIN_CHILDREN=1200", "PENDRIX_STANDIN_IGNORE_TERM"};
}

void ServerLauncherTest::stopEndsEveryDescendant()
{
    QFETCH(QByteArrayList, behaviours);
    const StandInBehaviours restore(behaviours);
    const bool forks = behaviours.contains("PENDRIX_STANDIN_FORK");
    const bool service = behaviours.contains("PENDRIX_STANDIN_DAEMON");
    const bool ignoresTerm = behaviours.contains("PENDRIX_STANDIN_IGNORE_TERM");
    // A SIGTERM that works ends everything long before a grace time of a minute would.
    const int graceMs = ignoresTerm ? 300 : 60000;

    ServerLauncher launcher(*m_starter, {}, Containment::Contained);
    // The default is checked before the test replaces it with its own grace time.
    QCOMPARE(launcher.stopGraceMs(), 5000);
    launcher.setStopGraceMs(graceMs);
    QElapsedTimer sinceStop;
    QList<quint32> reports;
    QList<bool> stopsInReport;
    connect(&launcher, &ServerLauncher::OnTerminate, this, [&](quint32 code) {
        reports.append(code);
        // A server that forked and ended: its report's handler is where support goes off.
        sinceStop.start();
        // This handler runs only in the rows where the server forks and ends. In the others a
        // report would be a fault, as the count at the end of the test shows.
        stopsInReport.append(launcher.StopServer());
    });
    QVERIFY(launcher.StartServer(reachableArgument()).ok);
    const qint64 pid = launcher.processId();
    track(pid);
    QJsonObject report;
    std::unique_ptr<QTcpSocket> peer(acceptStandIn(&report));
    QVERIFY(peer);
    QList<qint64> processes{pid};

    if (const QByteArray children = qgetenv("PENDRIX_STANDIN_CHILDREN"); !children.isEmpty()) {
        // The children are looked up in /proc, and the stop must not begin before all 1,200 are
        // listed, or some would escape the check below.
        QTRY_COMPARE_WITH_TIMEOUT(childrenOf(pid).size(), children.toInt(), 20000);
        for (const qint64 child : childrenOf(pid)) {
            trackDescendant(child);
            processes.append(child);
        }
    }

    std::unique_ptr<QTcpSocket> servicePeer;
    if (service) {
        // The service opens a connection of its own, and its report overwrites the server's. The
        // server's pid was saved before.
        servicePeer.reset(acceptStandIn(&report));
        QVERIFY(servicePeer);
        const qint64 servicePid = report.value("pid").toInteger();
        trackDescendant(servicePid);
        processes.append(servicePid);
        const ProcessIds ids = idsOf(servicePid);
        // A signal to the server's process group would miss this service, so the stop has to find
        // it by another way, through its descent.
        QVERIFY2(ids.session != getsid(0) && ids.group != pid, "the service left group and session");
        // Its parent ended, and it was re-parented to us rather than to init.
        QCOMPARE(ids.parent, qint64(getpid()));
    }
    if (forks) {
        // The forked child reports on the connection it took over from the server, so no second
        // connection is awaited here.
        const qint64 child = nextReportedPid(peer.get());
        QVERIFY(child != pid && child > 0);
        trackDescendant(child);
        processes.append(child);
        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 1, 10000);
        QCOMPARE(reports.first(), 0u);
        // The stop called in the handler returned true: the server itself was over, but its forked
        // child was still there to be ended.
        QCOMPARE(stopsInReport, QList<bool>{true});
    } else {
        sinceStop.start();
        QVERIFY(launcher.StopServer());
        // No longer watched: a new server could start now.
        QCOMPARE(launcher.state(), ServerLauncher::State::Ready);
        QCOMPARE(launcher.processId(), 0);
        QVERIFY(launcher.stopPending());
        QVERIFY2(!launcher.StopServer(), "a stop under way is not asked again");
    }
    // The pids include the children, the service and the forked child where the row has them. The
    // time is taken after the last of them has ended.
    for (const qint64 process : std::as_const(processes))
        QTRY_VERIFY2_WITH_TIMEOUT(!processRunning(process), qPrintable(QString::number(process)), 20000);
    const qint64 elapsed = sinceStop.elapsed();
    // Processes that ignore SIGTERM must not be killed early: with a grace time of 300 ms, an
    // earlier end means that SIGKILL did not wait.
    if (ignoresTerm)
        QVERIFY2(elapsed >= graceMs, qPrintable(QString::number(elapsed)));
    // An ended process may still be a zombie for a moment, so the check for complete removal waits
    // until the stop is over.
    QTRY_VERIFY_WITH_TIMEOUT(!launcher.stopPending(), 10000);
    // Each one collected, by us where it was ours or adopted.
    for (const qint64 process : std::as_const(processes))
        QVERIFY2(isGone(process), qPrintable(QString::number(process)));
    // A server that was stopped is not reported; one that ended by itself was, once.
    QCOMPARE(reports.size(), forks ? 1 : 0);
    QCOMPARE(launcher.state(), ServerLauncher::State::Ready);
    // Nothing of the server is left, so there is nothing to stop and the answer is false again.
    QVERIFY(!launcher.StopServer());
}

void ServerLauncherTest::stopSignalsNothingEnded_data()
{
    QTest::addColumn<QString>("when");
    QTest::newRow("never started") << "never";
    QTest::newRow("ended and reported") << "after report";
    QTest::newRow("ended, during its report") << "in report";
}

void ServerLauncherTest::stopSignalsNothingEnded()
{
    QFETCH(QString, when);
    ServerLauncher launcher(*m_starter, {}, Containment::Contained);
    QList<bool> stopsInReport;
    QSignalSpy ended(&launcher, &ServerLauncher::OnTerminate);
    connect(&launcher, &ServerLauncher::OnTerminate, this, [&] {
        if (when == "in report") {
            // The server ended and left no descendant, so even this stop finds nothing to signal.
            // In stopEndsEveryDescendant() the same call returns true when a forked child remains.
            stopsInReport.append(launcher.StopServer());
            stopsInReport.append(launcher.stopPending());
        }
    });
    if (when != "never") {
        QVERIFY(launcher.StartServer(unreachableArgument()).ok);
        track(launcher.processId());
        QVERIFY(ended.wait(10000));
        QCOMPARE(ended.first().first().toUInt(), 1u); // ended by itself, not by a signal
    }
    // The two entries also prove that the handler ran, and ran once.
    if (when == "in report")
        QCOMPARE(stopsInReport, (QList<bool>{false, false}));
    QVERIFY(!launcher.StopServer());
    QVERIFY(!launcher.stopPending());
    QCOMPARE(launcher.state(), ServerLauncher::State::Ready);
}

void ServerLauncherTest::startWhileAStopRuns()
{
    constexpr int GraceMs = 1000;
    ServerLauncher launcher(*m_starter, {}, Containment::Contained);
    launcher.setStopGraceMs(GraceMs);
    QList<quint32> reports;
    QList<bool> stopsInReport;
    connect(&launcher, &ServerLauncher::OnTerminate, this, [&](quint32 code) {
        reports.append(code);
        stopsInReport.append(launcher.StopServer()); // as support goes off
    });

    // The first server takes its whole grace time to go.
    std::optional<StandInBehaviours> ignoring(std::in_place, QByteArrayList{"PENDRIX_STANDIN_IGNORE_TERM"});
    QVERIFY(launcher.StartServer(reachableArgument()).ok);
    const qint64 first = launcher.processId();
    track(first);
    QJsonObject report;
    std::unique_ptr<QTcpSocket> firstPeer(acceptStandIn(&report));
    QVERIFY(firstPeer);
    // The first server has reported by now and keeps ignoring SIGTERM; the second one must start
    // without that variable.
    ignoring.reset();
    QVERIFY(launcher.StopServer());

    // The second starts during that time and starts a service of its own.
    const StandInBehaviours restore({"PENDRIX_STANDIN_DAEMON"});
    // StopServer() has already given up watching the first server, so a new start is accepted
    // although that process still runs.
    const LaunchResult second = launcher.StartServer(reachableArgument());
    QVERIFY2(second.ok, qPrintable(second.error));
    const qint64 secondPid = launcher.processId();
    QVERIFY(secondPid != first);
    track(secondPid);
    std::unique_ptr<QTcpSocket> secondPeer(acceptStandIn(&report));
    QVERIFY(secondPeer);
    std::unique_ptr<QTcpSocket> servicePeer(acceptStandIn(&report));
    QVERIFY(servicePeer);
    const qint64 service = report.value("pid").toInteger();
    trackDescendant(service);
    // Makes sure that the two really overlap: the first server is still within its grace time of
    // 1,000 ms while the second and its service are up.
    QVERIFY(processRunning(first));

    // The first one's stop ends it and nothing of the second, and its end is no news.
    QTRY_VERIFY_WITH_TIMEOUT(!launcher.stopPending(), 10000);
    QVERIFY(!processRunning(first));
    QVERIFY(processRunning(secondPid));
    QVERIFY(processRunning(service));
    QCOMPARE(secondPeer->state(), QAbstractSocket::ConnectedState);
    QCOMPARE(launcher.state(), ServerLauncher::State::Watching);
    // The end of the first server must not disturb the watch on the second, whose pid is still the
    // one told.
    QCOMPARE(launcher.processId(), secondPid);
    QVERIFY(reports.isEmpty());

    // The second one's end is reported as ever, and the stop in its report takes its service along.
    secondPeer->disconnectFromHost();
    QTRY_COMPARE_WITH_TIMEOUT(reports, QList<quint32>{0u}, 10000);
    // The true comes from the service that the second server left behind; the stop found it and
    // began to end it.
    QCOMPARE(stopsInReport, QList<bool>{true});
    QTRY_VERIFY_WITH_TIMEOUT(!processRunning(service), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!launcher.stopPending(), 10000);
}

void ServerLauncherTest::adoptedProcessesAreCollected()
{
    const StandInBehaviours restore({"PENDRIX_STANDIN_DAEMON"});
    ServerLauncher launcher(*m_starter, {}, Containment::Contained);
    QVERIFY(launcher.StartServer(reachableArgument()).ok);
    const qint64 pid = launcher.processId();
    track(pid);
    QJsonObject report;
    std::unique_ptr<QTcpSocket> peer(acceptStandIn(&report));
    QVERIFY(peer);
    std::unique_ptr<QTcpSocket> servicePeer(acceptStandIn(&report));
    QVERIFY(servicePeer);
    const qint64 service = report.value("pid").toInteger();
    trackDescendant(service);
    // The service's own parent has ended and it was passed on to this process, so nobody else
    // would reap it.
    QCOMPARE(idsOf(service).parent, qint64(getpid()));

    // The service ends by itself while the server runs: as its parent now, we collect it.
    servicePeer->disconnectFromHost();
    // The wait is for complete removal. An ended service that nobody collected would stay as a
    // zombie and fail here.
    QTRY_VERIFY_WITH_TIMEOUT(isGone(service), 10000);
    // Collecting the service must not be mistaken for the end of the server, which is still
    // watched.
    QVERIFY(processRunning(pid));
    QCOMPARE(launcher.state(), ServerLauncher::State::Watching);
    peer->disconnectFromHost();
    QTRY_COMPARE_WITH_TIMEOUT(launcher.state(), ServerLauncher::State::Ready, 10000);
}

void ServerLauncherTest::destroyedLauncherFinishesAStop_data()
{
    QTest::addColumn<QByteArrayList>("behaviours");
    QTest::newRow("server ignoring SIGTERM") << QByteArrayList{"PENDRIX_STANDIN_IGNORE_TERM"};
    QTest::newRow("its service ignoring SIGTERM")
        << QByteArrayList{"PENDRIX_STANDIN_IGNORE_TERM", "PENDRIX_STANDIN_DAEMON"};
}

void ServerLauncherTest::destroyedLauncherFinishesAStop()
{
    QFETCH(QByteArrayList, behaviours);
    const StandInBehaviours restore(behaviours);
    constexpr int GraceMs = 300;
    // Held by pointer so that the test can choose the moment of destruction and measure how long
    // it takes.
    auto launcher = std::make_unique<ServerLauncher>(*m_starter, QString(), Containment::Contained);
    launcher->setStopGraceMs(GraceMs);
    QVERIFY(launcher->StartServer(reachableArgument()).ok);
    const qint64 pid = launcher->processId();
    track(pid);
    QJsonObject report;
    std::unique_ptr<QTcpSocket> peer(acceptStandIn(&report));
    QVERIFY(peer);
    qint64 service = 0;
    std::unique_ptr<QTcpSocket> servicePeer;
    // The service connects separately and is tracked by pidfd, because it was not started by this
    // process directly.
    if (behaviours.contains("PENDRIX_STANDIN_DAEMON")) {
        servicePeer.reset(acceptStandIn(&report));
        QVERIFY(servicePeer);
        service = report.value("pid").toInteger();
        trackDescendant(service);
    }

    QVERIFY(launcher->StopServer());
    QElapsedTimer destruction;
    destruction.start();
    // The event loop does not turn between the stop and the checks, so the destructor itself has
    // to wait out the grace time and send the kill. The limit below is 10 * 300 = 3,000 ms.
    launcher.reset();
    // Bounded by the grace time, and what ignored SIGTERM is gone once it returns.
    QVERIFY2(destruction.elapsed() < 10 * GraceMs, qPrintable(QString::number(destruction.elapsed())));
    if (service != 0)
        QVERIFY(!processRunning(service));
    int status = -1;
    // The server is a direct child, and its status is still there to collect, so the destructor
    // ended it without reaping it.
    QCOMPARE(waitpid(static_cast<pid_t>(pid), &status, 0), static_cast<pid_t>(pid));
    QVERIFY(WIFSIGNALED(status));
    // SIGKILL and not SIGTERM: the server ignored the first signal and was ended by the second.
    QCOMPARE(WTERMSIG(status), SIGKILL);
}

void ServerLauncherTest::stopLeavesOtherProcessesAlone()
{
    // A server started without containment leaves a service with us (we are the subreaper by now).
    std::optional<StandInBehaviours> daemon(std::in_place, QByteArrayList{"PENDRIX_STANDIN_DAEMON"});
    ServerLauncher detached(*m_starter, {}, Containment::Detached);
    QVERIFY(detached.StartServer(reachableArgument()).ok);
    track(detached.processId());
    QJsonObject report;
    std::unique_ptr<QTcpSocket> detachedPeer(acceptStandIn(&report));
    QVERIFY(detachedPeer);
    std::unique_ptr<QTcpSocket> servicePeer(acceptStandIn(&report));
    QVERIFY(servicePeer);
    const qint64 service = report.value("pid").toInteger();
    trackDescendant(service);
    // The service is now our child just as the contained server will be. A stop that took all our
    // children for its own would end it as well.
    QCOMPARE(idsOf(service).parent, qint64(getpid()));
    // The contained server must start without a service, so that the one seen here clearly belongs
    // to the detached server.
    daemon.reset();

    ServerLauncher contained(*m_starter, {}, Containment::Contained);
    QVERIFY(contained.StartServer(reachableArgument()).ok);
    const qint64 server = contained.processId();
    track(server);
    std::unique_ptr<QTcpSocket> peer(acceptStandIn(&report));
    QVERIFY(peer);
    QVERIFY(contained.StopServer());
    // Only a finished stop tells anything: until then a signal to the wrong process could still
    // follow.
    QTRY_VERIFY_WITH_TIMEOUT(!contained.stopPending(), 10000);
    QVERIFY(!processRunning(server));
    // Neither the child we had before any server nor what the other server left was the stopped one's.
    QVERIFY2(processRunning(m_bystander), "our child from before any server was signalled");
    QVERIFY2(processRunning(service), "a service of a server without containment was signalled");
    // The detached server and its service still run when the test returns; cleanup() ends them,
    // the one by its pid and the other by its pidfd.
    QVERIFY(processRunning(detached.processId()));
}

QTEST_GUILESS_MAIN(ServerLauncherTest)
#include "tst_serverlauncher.moc"
