#include "launcher/ServerLauncher.h"
#include "launcher/ServerStarter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <windows.h>

#include <memory>

namespace {

// The stand-in's exit codes, and what the launcher reports for one it killed.
using Containment = ServerLauncher::Containment;
// The four codes must stay distinct, because a test tells from the code alone how a process ended:
// 0 after the viewer closed the session, 3 after WM_CLOSE, 1 after a forced end.
constexpr quint32 ExitPeerClosed = 0;
constexpr quint32 ExitWrongArguments = 2;
constexpr quint32 ExitWindowClosed = 3;
constexpr quint32 ExitKilled = 1;
// Long enough to tell a voluntary end from a forced one: a stop that finishes in under 1500 ms
// cannot have waited for the grace time.
constexpr int GraceMs = 1500;

QString standInFolder()
{
    // Needs the application object, so it can be called only once main has created it, not from a
    // static initializer.
    return QCoreApplication::applicationDirPath();
}

// A process of ours, by its id, while a handle pins it.
class ProcessHandle
{
public:
    // Opening fails with a null handle when no such process exists; running() then says false and
    // valid() tells the two cases apart.
    explicit ProcessHandle(qint64 pid)
        : m_handle(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, FALSE,
                               static_cast<DWORD>(pid)))
    {}
    ~ProcessHandle()
    {
        if (m_handle != nullptr)
            CloseHandle(m_handle);
    }
    ProcessHandle(const ProcessHandle&) = delete;
    ProcessHandle& operator=(const ProcessHandle&) = delete;

    bool valid() const { return m_handle != nullptr; }
    // A zero timeout polls without blocking. A process handle is signalled once the process has
    // ended, so WAIT_TIMEOUT means it still runs.
    bool running() const { return m_handle != nullptr && WaitForSingleObject(m_handle, 0) == WAIT_TIMEOUT; }
    // Meaningful only after running() has turned false; for a live process Windows gives
    // STILL_ACTIVE (259) instead of a real code.
    quint32 exitCode() const
    {
        DWORD code = 0;
        GetExitCodeProcess(m_handle, &code);
        return code;
    }
    // The null job handle asks about membership in any job at all, so a job inherited from a
    // parent counts as well. A failed query reads as false.
    bool inAnyJob() const
    {
        BOOL member = FALSE;
        return IsProcessInJob(m_handle, nullptr, &member) && member;
    }
    void terminate(UINT code) const { TerminateProcess(m_handle, code); }

private:
    HANDLE m_handle;
};

// Where the stand-ins connect: each connection's first line is its report.
class Viewer : public QObject
{
public:
    Viewer()
    {
        m_listener.listen(QHostAddress::LocalHost);
        connect(&m_listener, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket* socket = m_listener.nextPendingConnection()) {
                // The viewer takes the socket over from the listener. Sockets are not deleted when
                // they disconnect, so the pointers in m_sessions stay usable as long as the viewer
                // lives.
                socket->setParent(this);
                m_sessions.append(socket);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    // TCP may deliver half a line or several at once: a partial line stays
                    // buffered until the next readyRead, and each complete one becomes an entry.
                    while (socket->canReadLine())
                        m_reports.append(QJsonDocument::fromJson(socket->readLine()).object());
                });
            }
        });
    }
    QString target() const { return QStringLiteral("127.0.0.1::%1").arg(m_listener.serverPort()); }
    qsizetype reportCount() const { return m_reports.size(); }
    // Indexes follow the order of arrival over all connections, not the order of m_sessions. An
    // index past the end gives an empty object, whose pid reads as 0.
    QJsonObject report(qsizetype i) const { return m_reports.value(i); }
    // Also false for a connection that never came, so a test that waits for the session to close
    // should first have seen its report.
    bool sessionOpen(qsizetype i) const
    {
        return i < m_sessions.size() && m_sessions[i]->state() == QAbstractSocket::ConnectedState;
    }
    void closeAll()
    {
        for (QTcpSocket* socket : std::as_const(m_sessions))
            socket->disconnectFromHost();
    }

private:
    QTcpServer m_listener;
    QList<QTcpSocket*> m_sessions;
    QList<QJsonObject> m_reports;
};

// A missing file or invalid JSON gives an empty object, so the caller's comparison fails instead
// of the read.
QJsonObject readReport(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Sets stand-in behaviours for the processes started while it lives.
class Behaviour
{
public:
    explicit Behaviour(const QByteArrayList& names) : m_names(names)
    {
        for (const QByteArray& name : m_names)
            qputenv(name.constData(), "1");
    }
    // The destructor also runs when a failed check returns early, so no behaviour leaks into the
    // next test. Variables are removed, not set back to an earlier value.
    ~Behaviour()
    {
        for (const QByteArray& name : m_names)
            qunsetenv(name.constData());
    }

private:
    QByteArrayList m_names;
};

} // namespace

// The launcher on Windows with the Windows stand-in: started by its full path beside us, its argument
// whole through Windows' quoting, its end from the event loop, and with STOP_SERVER a job object that
// switch-off asks to close (WM_CLOSE) and terminates after the grace time.
class ServerLauncherTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void argumentArrivesWhole_data();
    void argumentArrivesWhole();
    void startedFromItsOwnFolderOnly();
    void failedStart_data();
    void failedStart();
    void secondStartWhileRunning();
    void exitCodes_data();
    void exitCodes();
    void reportOnlyFromEventLoop();
    void destroyedLauncherLeavesProgramRunning_data();
    void destroyedLauncherLeavesProgramRunning();
    void jobOnlyWhenStopping();
    void stopEndsTheGroup_data();
    void stopEndsTheGroup();
    void detachedServerIsNotStopped();
    void stopReachesTheCopyItStarted();
    void stopReachesNothingEnded();
    void destroyedLauncherFinishesAStop();

private:
    // Runs a stand-in connected to the viewer; returns its pid, 0 on failure.
    qint64 startConnected(ServerLauncher& launcher, Viewer& viewer);
    void track(qint64 pid) { m_pids.append(pid); }

    // Shared by every launcher, as in the program.
    std::unique_ptr<ServerStarter> m_starter = ServerStarter::create();
    QTemporaryDir m_dir;
    QString m_report;
    QList<qint64> m_pids;
};

// Qt Test runs this before every test function and every data row. The old report is removed so
// that a process which never wrote one cannot pass with its predecessor's.
void ServerLauncherTest::init()
{
    QVERIFY(m_dir.isValid());
    m_report = m_dir.filePath(QStringLiteral("report.json"));
    QFile::remove(m_report);
    qputenv("PENDRIX_STANDIN_REPORT", QDir::toNativeSeparators(m_report).toLocal8Bit());
}

// Runs after failed tests too. Processes that have already ended are skipped, since running() is
// false for them, and clearing the list keeps old ids from being looked up after Windows has
// reused them.
void ServerLauncherTest::cleanup()
{
    for (const qint64 pid : std::as_const(m_pids)) {
        const ProcessHandle process(pid);
        if (process.running())
            process.terminate(ExitKilled);
    }
    m_pids.clear();
    qunsetenv("PENDRIX_STANDIN_REPORT");
}

qint64 ServerLauncherTest::startConnected(ServerLauncher& launcher, Viewer& viewer)
{
    // The viewer may hold reports from an earlier start, so success means one more than before: in
    // the second round of jobOnlyWhenStopping the count must go from 1 to 2.
    const qsizetype before = viewer.reportCount();
    if (!launcher.StartServer(viewer.target()).ok)
        return 0;
    const qint64 pid = launcher.processId();
    // Tracked before the wait, so a process that starts but never reports is still ended by
    // cleanup.
    track(pid);
    if (!QTest::qWaitFor([&] { return viewer.reportCount() > before; }, 20000))
        return 0;
    return pid;
}

void ServerLauncherTest::argumentArrivesWhole_data()
{
    QTest::addColumn<QString>("argument");
    QTest::newRow("plain") << "10.0.0.5::5501";
    QTest::newRow("blank") << "a b";
    QTest::newRow("two blanks and a tab") << "a  b\tc";
    QTest::newRow("quotes") << R"(say "hi")";
    QTest::newRow("trailing backslash with a blank") << R"(C:\a b\)";
    QTest::newRow("backslashes before a quote") << R"(a\\"b)";
    QTest::newRow("shell characters") << "a&b|c<d>e^f%PATH%";
    QTest::newRow("Czech") << "Žluťoučký kůň::5501";
    QTest::newRow("empty") << "";
}

void ServerLauncherTest::argumentArrivesWhole()
{
    QFETCH(QString, argument);
    ServerLauncher launcher(*m_starter, standInFolder());
    QSignalSpy ended(&launcher, &ServerLauncher::OnTerminate);
    QVERIFY(launcher.StartServer(argument).ok);
    // CommandLine() gives the text with the argument unquoted, also for "a b"; the quoting shows
    // only in the argv that the process reports below.
    QCOMPARE(launcher.CommandLine(), "./Pendrix.dll -sc -connect " + argument + " -run");
    // Read before the event loop runs, so the launcher cannot yet have reported the end of this
    // short-lived process.
    const qint64 pid = launcher.processId();
    track(pid);
    QVERIFY(ended.wait(20000));

    const QJsonObject report = readReport(m_report);
    const QString program =
        QDir::toNativeSeparators(QDir(standInFolder()).filePath(ServerLauncher::ProgramName));
    QCOMPARE(report.value("pid").toInteger(), pid);
    QCOMPARE(report.value("argv").toArray(),
             QJsonArray::fromStringList({program, "-sc", "-connect", argument, "-run"}));
}

void ServerLauncherTest::startedFromItsOwnFolderOnly()
{
    // A program of that name in the current folder is never the one started.
    const QString before = QDir::currentPath();
    // QFile::copy does not overwrite, so the copy succeeds only while m_dir holds no file of that
    // name.
    QVERIFY(QFile::copy(QDir(standInFolder()).filePath(ServerLauncher::ProgramName),
                        m_dir.filePath(ServerLauncher::ProgramName)));
    QVERIFY(QDir::setCurrent(m_dir.path()));
    // With nothing in its own folder the launcher must fail with code 2, file not found, although
    // the current folder holds a program of the right name.
    const QTemporaryDir empty;
    ServerLauncher elsewhere(*m_starter, empty.path());
    const LaunchResult failed = elsewhere.StartServer(QStringLiteral("x"));

    ServerLauncher launcher(*m_starter, standInFolder());
    QSignalSpy ended(&launcher, &ServerLauncher::OnTerminate);
    const LaunchResult started = launcher.StartServer(QStringLiteral("x"));
    // Restored before any result is checked, because a failing QVERIFY returns at once and would
    // leave the later tests in the wrong folder.
    QDir::setCurrent(before);

    QVERIFY2(!failed.ok && failed.error.startsWith(QStringLiteral("System Error.  Code: 2.\r\n")),
             qPrintable(failed.error));
    QVERIFY(started.ok);
    track(launcher.processId());
    QVERIFY(ended.wait(20000));
    const QString program =
        QDir::toNativeSeparators(QDir(standInFolder()).filePath(ServerLauncher::ProgramName));
    QCOMPARE(readReport(m_report).value("argv").toArray().first().toString(), program);
}

void ServerLauncherTest::failedStart_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::addColumn<int>("code");
    QTest::newRow("missing") << QByteArray() << int(ERROR_FILE_NOT_FOUND);
    QTest::newRow("not a program") << QByteArray("just text\r\n") << int(ERROR_BAD_EXE_FORMAT);
}

void ServerLauncherTest::failedStart()
{
    QFETCH(QByteArray, content);
    QFETCH(int, code);
    const QTemporaryDir folder;
    // The inner scope closes the file before the start, so the content is written out and no open
    // handle stands in the way.
    if (!content.isEmpty()) {
        QFile file(QDir(folder.path()).filePath(ServerLauncher::ProgramName));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    ServerLauncher launcher(*m_starter, folder.path());
    QSignalSpy ended(&launcher, &ServerLauncher::OnTerminate);
    const LaunchResult result = launcher.StartServer(QStringLiteral("x"));
    QVERIFY(!result.ok);
    const QString prefix = QStringLiteral("System Error.  Code: %1.\r\n").arg(code);
    // The longer size demands that the system's own message follows the code line; the message
    // itself depends on the Windows language and is not compared.
    QVERIFY2(result.error.startsWith(prefix) && result.error.size() > prefix.size(),
             qPrintable(result.error));
    QCOMPARE(launcher.state(), ServerLauncher::State::Ready);
    // Lets the event loop run once, so a wrongly queued OnTerminate would be delivered before the
    // count.
    QTest::qWait(0);
    QCOMPARE(ended.count(), 0);
}

void ServerLauncherTest::secondStartWhileRunning()
{
    Viewer viewer;
    ServerLauncher launcher(*m_starter, standInFolder());
    QSignalSpy ended(&launcher, &ServerLauncher::OnTerminate);
    const qint64 pid = startConnected(launcher, viewer);
    QVERIFY(pid != 0);

    const LaunchResult second = launcher.StartServer(viewer.target());
    QVERIFY(!second.ok);
    QCOMPARE(second.error, "Cannot perform this operation when process is running");
    // The refused start must leave the first process untouched: same id, still running, and later
    // exactly one end signal with its code.
    QCOMPARE(launcher.processId(), pid);
    QVERIFY(ProcessHandle(pid).running());

    viewer.closeAll();
    QVERIFY(ended.wait(20000));
    QCOMPARE(ended.count(), 1);
    QCOMPARE(ended.first().first().value<quint32>(), ExitPeerClosed);
}

void ServerLauncherTest::exitCodes_data()
{
    QTest::addColumn<quint32>("code");
    QTest::newRow("0") << 0u;
    QTest::newRow("1") << 1u;
    // The largest 32-bit code, which would turn into -1 if it passed through a signed int on its
    // way to the signal.
    QTest::newRow("4294967295") << 4294967295u;
}

void ServerLauncherTest::exitCodes()
{
    QFETCH(quint32, code);
    Viewer viewer;
    ServerLauncher launcher(*m_starter, standInFolder());
    QSignalSpy ended(&launcher, &ServerLauncher::OnTerminate);
    const qint64 pid = startConnected(launcher, viewer);
    QVERIFY(pid != 0);
    ProcessHandle(pid).terminate(code);
    QVERIFY(ended.wait(20000));
    QCOMPARE(ended.first().first().value<quint32>(), code);
    QCOMPARE(launcher.state(), ServerLauncher::State::Ready);
}

void ServerLauncherTest::reportOnlyFromEventLoop()
{
    // Wrong arguments: the stand-in ends at once, long before the event loop runs again.
    ServerLauncher launcher(*m_starter, standInFolder());
    QSignalSpy ended(&launcher, &ServerLauncher::OnTerminate);
    QVERIFY(launcher.StartServer(QStringLiteral("no port")).ok);
    track(launcher.processId());
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(launcher.processId()));
    QVERIFY(process != nullptr);
    // Waiting without the event loop: the end happens, but is not reported yet.
    const DWORD waited = WaitForSingleObject(process, 20000);
    // Closed before the checks, since a failing one returns early and would leak the handle.
    CloseHandle(process);
    QCOMPARE(waited, WAIT_OBJECT_0);
    QCOMPARE(ended.count(), 0);
    // The launcher still counts as watching though the process is gone: its state changes with the
    // report, not with the end itself.
    QCOMPARE(launcher.state(), ServerLauncher::State::Watching);
    QVERIFY(ended.wait(20000));
    QCOMPARE(ended.first().first().value<quint32>(), ExitWrongArguments);
}

void ServerLauncherTest::destroyedLauncherLeavesProgramRunning_data()
{
    QTest::addColumn<bool>("ownGroup");
    QTest::newRow("STOP_SERVER=0: no job") << false;
    QTest::newRow("STOP_SERVER=1: its job does not end it either") << true;
}

void ServerLauncherTest::destroyedLauncherLeavesProgramRunning()
{
    QFETCH(bool, ownGroup);
    Viewer viewer;
    qint64 pid = 0;
    {
        ServerLauncher launcher(*m_starter, standInFolder(),
                                ownGroup ? Containment::Contained : Containment::Detached);
        pid = startConnected(launcher, viewer);
        QVERIFY(pid != 0);
    }
    const ProcessHandle process(pid);
    QVERIFY(process.valid());
    // Gives a wrongly ended process time to disappear and the viewer time to notice the lost
    // connection.
    QTest::qWait(200);
    QVERIFY(process.running());
    QVERIFY(viewer.sessionOpen(0));
    viewer.closeAll();
    QTRY_VERIFY_WITH_TIMEOUT(!process.running(), 20000);
}

void ServerLauncherTest::jobOnlyWhenStopping()
{
    Viewer viewer;
    for (const bool ownGroup : {false, true}) {
        ServerLauncher launcher(*m_starter, standInFolder(),
                                ownGroup ? Containment::Contained : Containment::Detached);
        const qint64 pid = startConnected(launcher, viewer);
        QVERIFY(pid != 0);
        QSignalSpy ended(&launcher, &ServerLauncher::OnTerminate);
        QCOMPARE(ProcessHandle(pid).inAnyJob(), ownGroup);
        // Ends this round's process before the launcher goes out of scope, so the next round
        // starts with nothing running.
        ProcessHandle(pid).terminate(0);
        QVERIFY(ended.wait(20000));
    }
}

void ServerLauncherTest::stopEndsTheGroup_data()
{
    QTest::addColumn<QByteArrayList>("behaviour");
    QTest::addColumn<quint32>("exitCode");
    QTest::addColumn<bool>("killedAfterGrace");
    QTest::newRow("closes its window") << QByteArrayList{} << ExitWindowClosed << false;
    QTest::newRow("ignores WM_CLOSE: terminated after the grace time")
        << QByteArrayList{"PENDRIX_STANDIN_IGNORE_TERM"} << ExitKilled << true;
    QTest::newRow("the service it started goes too")
        << QByteArrayList{"PENDRIX_STANDIN_DAEMON"} << ExitWindowClosed << false;
}

void ServerLauncherTest::stopEndsTheGroup()
{
    QFETCH(QByteArrayList, behaviour);
    QFETCH(quint32, exitCode);
    QFETCH(bool, killedAfterGrace);
    const Behaviour set(behaviour);
    const int programs = behaviour.contains("PENDRIX_STANDIN_DAEMON") ? 2 : 1;

    Viewer viewer;
    ServerLauncher launcher(*m_starter, standInFolder(), Containment::Contained);
    launcher.setStopGraceMs(GraceMs);
    QSignalSpy ended(&launcher, &ServerLauncher::OnTerminate);
    const qint64 pid = startConnected(launcher, viewer);
    QVERIFY(pid != 0);
    // Both programs must have reported before the stop, otherwise the service might not yet exist
    // and its end would prove nothing.
    QTRY_COMPARE_WITH_TIMEOUT(viewer.reportCount(), programs, 20000);
    std::vector<std::unique_ptr<ProcessHandle>> processes;
    for (int i = 0; i < programs; ++i) {
        track(viewer.report(i).value("pid").toInteger());
        // Handles are opened before the stop, so the exit code can still be read when the process
        // is gone.
        processes.push_back(std::make_unique<ProcessHandle>(viewer.report(i).value("pid").toInteger()));
        QVERIFY(processes.back()->running());
    }

    QElapsedTimer clock;
    clock.start();
    QVERIFY(launcher.StopServer());
    // Ready at once: a new server may start during the grace time, and this one's end is no news.
    QCOMPARE(launcher.state(), ServerLauncher::State::Ready);
    QVERIFY(launcher.stopPending());
    QVERIFY(!launcher.StopServer()); // once is enough
    for (const auto& process : processes)
        QTRY_VERIFY_WITH_TIMEOUT(!process->running(), 20000);
    QCOMPARE(processes.front()->exitCode(), exitCode);
    // The 100 ms allow for timer inaccuracy: a forced end must take at least 1400 ms, a voluntary
    // one less than 1500 ms.
    if (killedAfterGrace)
        QVERIFY2(clock.elapsed() >= GraceMs - 100, qPrintable(QString::number(clock.elapsed())));
    else
        QVERIFY2(clock.elapsed() < GraceMs, qPrintable(QString::number(clock.elapsed())));
    QTRY_VERIFY_WITH_TIMEOUT(!viewer.sessionOpen(0), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!launcher.stopPending(), 20000);
    // A stop that was asked for is not reported through OnTerminate, even after the waits above
    // have run the event loop past the end.
    QCOMPARE(ended.count(), 0);
}

void ServerLauncherTest::detachedServerIsNotStopped()
{
    // Without STOP_SERVER the server is started as any program and nothing of ours ends it.
    Viewer viewer;
    ServerLauncher launcher(*m_starter, standInFolder(), Containment::Detached);
    QSignalSpy ended(&launcher, &ServerLauncher::OnTerminate);
    const qint64 pid = startConnected(launcher, viewer);
    QVERIFY(pid != 0);
    // False means there was nothing to stop. The launcher goes on watching, so the later end is
    // still reported.
    QVERIFY(!launcher.StopServer());
    QVERIFY(!launcher.stopPending());
    QTest::qWait(200);
    QVERIFY(ProcessHandle(pid).running());
    viewer.closeAll();
    QVERIFY(ended.wait(20000));
    QCOMPARE(ended.first().first().value<quint32>(), ExitPeerClosed);
}

void ServerLauncherTest::stopReachesTheCopyItStarted()
{
    // The started process hands its connection to a copy of itself, which ignores WM_CLOSE, and ends. Its end
    // is reported, and the switch-off that the report makes reaches the copy through the job.
    const Behaviour set({"PENDRIX_STANDIN_FORK", "PENDRIX_STANDIN_IGNORE_TERM"});
    Viewer viewer;
    ServerLauncher launcher(*m_starter, standInFolder(), Containment::Contained);
    launcher.setStopGraceMs(GraceMs);
    QList<bool> asked;
    connect(&launcher, &ServerLauncher::OnTerminate, this, [&] { asked.append(launcher.StopServer()); });
    QVERIFY(startConnected(launcher, viewer) != 0);
    QTRY_COMPARE_WITH_TIMEOUT(viewer.reportCount(), 2, 20000);
    const qint64 copy = viewer.report(1).value("pid").toInteger();
    track(copy);
    // A list with a single true shows two things: the end was reported once, and StopServer
    // accepted the stop although the started process was already gone.
    QTRY_COMPARE_WITH_TIMEOUT(asked, QList<bool>{true}, 20000);
    QVERIFY(launcher.stopPending());
    const ProcessHandle process(copy);
    // The copy ignores WM_CLOSE, so it must still be alive here, within the grace time; only the
    // termination of the job ends it.
    QVERIFY(process.running());
    QVERIFY(viewer.sessionOpen(0));

    QTRY_VERIFY_WITH_TIMEOUT(!process.running(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!viewer.sessionOpen(0), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!launcher.stopPending(), 20000);
}

void ServerLauncherTest::stopReachesNothingEnded()
{
    Viewer viewer;
    ServerLauncher launcher(*m_starter, standInFolder(), Containment::Contained);
    QSignalSpy ended(&launcher, &ServerLauncher::OnTerminate);
    QVERIFY(startConnected(launcher, viewer) != 0);
    viewer.closeAll();
    QVERIFY(ended.wait(20000));
    // The only process of the job has ended, so there is no one left to ask and no stop becomes
    // pending.
    QVERIFY(!launcher.StopServer());
    QVERIFY(!launcher.stopPending());
}

void ServerLauncherTest::destroyedLauncherFinishesAStop()
{
    const Behaviour set({"PENDRIX_STANDIN_IGNORE_TERM"});
    Viewer viewer;
    qint64 pid = 0;
    // Declared outside the scope so that it can be read after the destructor has returned. It
    // starts just after StopServer, which is why the check below allows slightly less than the
    // grace time.
    QElapsedTimer clock;
    {
        ServerLauncher launcher(*m_starter, standInFolder(), Containment::Contained);
        launcher.setStopGraceMs(GraceMs);
        pid = startConnected(launcher, viewer);
        QVERIFY(pid != 0);
        QVERIFY(launcher.StopServer());
        clock.start();
    }
    // The destructor waited out the grace time and terminated the job.
    QVERIFY2(clock.elapsed() >= GraceMs - 100, qPrintable(QString::number(clock.elapsed())));
    const ProcessHandle process(pid);
    QTRY_VERIFY_WITH_TIMEOUT(!process.running(), 5000);
}

// Creates a QCoreApplication, which supplies the event loop without needing any GUI.
QTEST_GUILESS_MAIN(ServerLauncherTest)
#include "tst_serverlauncher_windows.moc"
