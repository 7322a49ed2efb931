// The real program in a real X session on a virtual display, switched on with real key presses: when
// the user's session ends (a request to end the program, the display going away) the request is
// withdrawn without a question, a contained remote-control server is ended whole, and the program exits
// 0 and leaves no instance socket behind.

#include "SupportRig.h"
#include "TestHttpServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

const QString BuiltProgram = QStringLiteral(TELVORA_EXECUTABLE);
const QString BuiltStandIn = QStringLiteral(TELVORA_STANDIN);

// Processes still running this program file, zombies aside.
QList<qint64> processesRunning(const QString& program)
{
    QList<qint64> pids;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isNumber = false;
        const qint64 pid = entry.toLongLong(&isNumber);
        if (isNumber && QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)) == program)
            pids.append(pid);
    }
    return pids;
}

// A virtual X server on the first free display, ended with the object.
class VirtualDisplay
{
public:
    VirtualDisplay()
    {
        // A display that refuses us (another program on the machine took its number meanwhile): another.
        for (int attempt = 0; attempt < 3 && m_name.isEmpty(); ++attempt) {
            m_server.start(QStringLiteral("Xvfb"),
                           {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                            QStringLiteral("0"), QStringLiteral("800x600x24"), QStringLiteral("-noreset"),
                            QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            if (!m_server.waitForReadyRead(15000))
                continue;
            const QString name = QLatin1Char(':') + QString::fromLatin1(m_server.readLine().trimmed());
            if (QProcess::execute(QStringLiteral("xdpyinfo"), {QStringLiteral("-display"), name}) == 0)
                m_name = name;
            else
                end();
        }
    }
    ~VirtualDisplay() { end(); }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    QString name() const { return m_name; }
    void end()
    {
        m_server.terminate();
        m_server.waitForFinished(5000);
    }

private:
    QProcess m_server;
    QString m_name;
};

// Telvora on the virtual display against the test's helpdesk, polling every 200 ms once on. With a
// contained server: STOP_SERVER=1 and the stand-in beside it, started with these behaviours.
class RunningProgram
{
public:
    RunningProgram(const TestHttpServer& server, const QString& display,
                   const QStringList& containedServerBehaviours = {}, const QString& startCommand = {})
        : m_display(display)
    {
        QDir(m_folder.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(runtimeFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::copy(BuiltProgram, m_folder.filePath(QStringLiteral("telvora")));
        QFile::copy(BuiltStandIn, standIn());
        QFile ini(m_folder.filePath(QStringLiteral("telvora.ini")));
        if (ini.open(QIODevice::WriteOnly))
            ini.write("[CONNECTION]\nSERVER=" + server.hostAndPort().toLatin1() +
                      "\n[TIMER]\nOPERATORS=0\nCONNECT=200\n[SUPPORT]\nSTOP_SERVER=1\n");
        ini.close();

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString& behaviour : containedServerBehaviours)
            environment.insert(behaviour.section(QLatin1Char('='), 0, 0),
                               behaviour.contains(QLatin1Char('=')) ? behaviour.section(QLatin1Char('='), 1)
                                                                    : QStringLiteral("1"));
        environment.insert(QStringLiteral("DISPLAY"), display);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder());
        environment.remove(QStringLiteral("SESSION_MANAGER"));
        // Under the sanitizer build: the X keyboard library hands strndup lengths past its strings' ends,
        // which strict string checks report although strndup stops at the end.
        if (environment.contains(QStringLiteral("ASAN_OPTIONS")))
            environment.insert(QStringLiteral("ASAN_OPTIONS"),
                               environment.value(QStringLiteral("ASAN_OPTIONS")) +
                                   QStringLiteral(":strict_string_checks=0"));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setWorkingDirectory(m_folder.path());
        // Started through a shell command, Telvora replaces the shell (exec) and keeps what it started.
        if (startCommand.isEmpty())
            m_process.start(m_folder.filePath(QStringLiteral("telvora")), {});
        else
            m_process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), startCommand});
    }
    ~RunningProgram()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    QProcess& process() { return m_process; }
    QString standIn() const { return m_folder.filePath(QStringLiteral("Pendrix.dll")); }
    QString runtimeFolder() const { return m_folder.filePath(QStringLiteral("run")); }
    bool socketLeft() const { return QFile::exists(runtimeFolder() + QStringLiteral("/telvora.instance")); }

    // The program's visible windows, the main window first.
    QStringList windows() const
    {
        return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                        QString::number(m_process.processId())})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Real key presses into the window, as the user gives them.
    void pressEnter(const QString& window) const
    {
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("Return")});
    }

private:
    QString xdotool(const QStringList& arguments) const
    {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_display);
        tool.setProcessEnvironment(environment);
        tool.start(QStringLiteral("xdotool"), arguments);
        tool.waitForFinished(10000);
        return QString::fromLatin1(tool.readAllStandardOutput());
    }

    QTemporaryDir m_folder;
    QString m_display;
    QProcess m_process;
};

} // namespace

class SessionEndTest : public QObject
{
    Q_OBJECT

private slots:
    void sessionEndWithdrawsAndExits_data();
    void sessionEndWithdrawsAndExits();
    void sessionEndEndsTheContainedServer_data();
    void sessionEndEndsTheContainedServer();
    void sessionEndWithdrawsTheIdOnItsWay_data();
    void sessionEndWithdrawsTheIdOnItsWay();
    void onlyTheServersProcessesAreStopped();
};

namespace {

// Waits for the main window, switches support on and consents; false when a step did not happen.
bool switchOn(RunningProgram& program, QString* mainWindow)
{
    QStringList windows;
    if (!QTest::qWaitFor(
            [&] {
                return program.process().state() != QProcess::Running ||
                       !(windows = program.windows()).isEmpty();
            },
            30000) ||
        windows.isEmpty())
        return false;
    if (mainWindow->isEmpty())
        *mainWindow = windows.first();
    program.pressEnter(*mainWindow);
    if (!QTest::qWaitFor([&] { return (windows = program.windows()).size() > 1; }, 10000))
        return false;
    windows.removeAll(*mainWindow);
    program.pressEnter(windows.first()); // "Ano" to the consent question
    return true;
}

// Kills whatever of a program file a failed test leaves running.
class LeftoverKiller
{
public:
    explicit LeftoverKiller(QString program) : m_program(std::move(program)) {}
    ~LeftoverKiller()
    {
        for (const qint64 pid : processesRunning(m_program))
            ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
    LeftoverKiller(const LeftoverKiller&) = delete;
    LeftoverKiller& operator=(const LeftoverKiller&) = delete;

private:
    QString m_program;
};

} // namespace

void SessionEndTest::sessionEndWithdrawsAndExits_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("supportOn");
    QTest::newRow("SIGTERM, support on") << "SIGTERM" << true;
    QTest::newRow("SIGHUP, support on") << "SIGHUP" << true;
    QTest::newRow("Ctrl+C (SIGINT), support on") << "SIGINT" << true;
    QTest::newRow("display gone, support on") << "display" << true;
    QTest::newRow("SIGTERM, support off") << "SIGTERM" << false;
}

void SessionEndTest::sessionEndWithdrawsAndExits()
{
    QFETCH(QString, end);
    QFETCH(bool, supportOn);
    TestHttpServer server;
    routeWaitingHelpdesk(server);
    VirtualDisplay display;
    QVERIFY2(!display.name().isEmpty(), "Xvfb did not start");
    RunningProgram program(server, display.name());
    QVERIFY(program.process().waitForStarted(5000));

    QStringList windows;
    QTRY_VERIFY_WITH_TIMEOUT(
        program.process().state() != QProcess::Running || !(windows = program.windows()).isEmpty(), 30000);
    QVERIFY2(program.process().state() == QProcess::Running, "Telvora ended before showing its window");
    QVERIFY(!windows.isEmpty());
    const QString mainWindow = windows.first();
    if (supportOn) {
        program.pressEnter(mainWindow);
        QTRY_VERIFY_WITH_TIMEOUT((windows = program.windows()).size() > 1, 10000);
        windows.removeAll(mainWindow);
        program.pressEnter(windows.first()); // "Ano" to the consent question
        QTRY_VERIFY_WITH_TIMEOUT(requestCountTo(server, HelpdeskPaths::Confirm) > 0, 10000);
    }

    QElapsedTimer sinceEnd;
    qint64 withdrawnAfterMs = -1;
    server.onRequest = [&](const TestHttpRequest& request) {
        if (request.path() == HelpdeskPaths::Delete)
            withdrawnAfterMs = sinceEnd.elapsed();
    };
    sinceEnd.start();
    if (end == "display")
        display.end();
    else
        ::kill(program.process().processId(),
               end == "SIGTERM" ? SIGTERM : (end == "SIGHUP" ? SIGHUP : SIGINT));

    QTRY_COMPARE_WITH_TIMEOUT(program.process().state(), QProcess::NotRunning, 10000);
    QCOMPARE(program.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.process().exitCode(), 0);
    QCOMPARE(requestCountTo(server, HelpdeskPaths::Delete), supportOn ? 1 : 0);
    if (supportOn) {
        QCOMPARE(server.requests().last().body, "id=A17");
        QVERIFY2(withdrawnAfterMs < 3000, QByteArray::number(withdrawnAfterMs).constData());
    }
    QVERIFY(!program.socketLeft());
}

void SessionEndTest::sessionEndEndsTheContainedServer_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("SIGTERM") << "SIGTERM";
    QTest::newRow("display gone") << "display";
}

void SessionEndTest::sessionEndEndsTheContainedServer()
{
    QFETCH(QString, end);
    QTcpServer viewer;
    QVERIFY(viewer.listen(QHostAddress::LocalHost));
    TestHttpServer server;
    routeAcceptingHelpdesk(server, viewer.serverPort());
    VirtualDisplay display;
    QVERIFY2(!display.name().isEmpty(), "Xvfb did not start");
    // A server that ignores SIGTERM, with two children that ignore it too, one in a group of its own.
    RunningProgram program(
        server, display.name(),
        {QStringLiteral("PENDRIX_STANDIN_IGNORE_TERM"), QStringLiteral("PENDRIX_STANDIN_CHILDREN=2")});
    const LeftoverKiller leftovers(program.standIn());
    QVERIFY(program.process().waitForStarted(5000));
    QString mainWindow;
    QVERIFY(switchOn(program, &mainWindow));
    QTRY_VERIFY_WITH_TIMEOUT(viewer.hasPendingConnections(), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(processesRunning(program.standIn()).size(), 3, 10000);

    if (end == "display")
        display.end();
    else
        ::kill(program.process().processId(), SIGTERM);
    QTRY_COMPARE_WITH_TIMEOUT(program.process().state(), QProcess::NotRunning, 15000);
    QCOMPARE(program.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.process().exitCode(), 0);
    QCOMPARE(requestCountTo(server, HelpdeskPaths::Delete), 1);
    // Asked to end, then killed when the grace ran out: nothing of the server outlives the program.
    QTRY_VERIFY_WITH_TIMEOUT(processesRunning(program.standIn()).isEmpty(), 15000);
}

void SessionEndTest::sessionEndWithdrawsTheIdOnItsWay_data()
{
    QTest::addColumn<bool>("earlierCycle"); // a request assigned A17 and withdrawn before
    QTest::addColumn<bool>("answered");     // the held add request answered B42 soon after the end
    QTest::newRow("first cycle, answered") << false << true;
    QTest::newRow("after an earlier cycle, answered") << true << true;
    QTest::newRow("after an earlier cycle, no answer in time") << true << false;
}

void SessionEndTest::sessionEndWithdrawsTheIdOnItsWay()
{
    QFETCH(bool, earlierCycle);
    QFETCH(bool, answered);
    TestHttpServer server;
    routeWaitingHelpdesk(server);
    VirtualDisplay display;
    QVERIFY2(!display.name().isEmpty(), "Xvfb did not start");
    RunningProgram program(server, display.name());
    QVERIFY(program.process().waitForStarted(5000));
    QString mainWindow;
    if (earlierCycle) {
        QVERIFY(switchOn(program, &mainWindow));
        QTRY_VERIFY_WITH_TIMEOUT(requestCountTo(server, HelpdeskPaths::Confirm) > 0, 10000);
        program.pressEnter(mainWindow); // off: A17 withdrawn
        QTRY_COMPARE_WITH_TIMEOUT(requestCountTo(server, HelpdeskPaths::Delete), 1, 10000);
    }

    // The next add request arrives, and its answer is held while the session ends (the start-up's
    // operator count answered first).
    QTRY_VERIFY_WITH_TIMEOUT(requestCountTo(server, HelpdeskPaths::Operators) > 0, 30000);
    server.holdAnswers(true);
    server.onRequest = [&](const TestHttpRequest& request) {
        if (request.path() != HelpdeskPaths::Add)
            server.holdAnswers(false);
    };
    QVERIFY(switchOn(program, &mainWindow));
    QTRY_COMPARE_WITH_TIMEOUT(server.heldCount(), 1, 10000);
    server.clearRequests();
    ::kill(program.process().processId(), SIGTERM);
    if (answered) {
        // The server takes a moment to assign the ID, well within the session end's bound.
        QTest::qWait(500);
        server.route(HelpdeskPaths::Add, TestHttpResponse::ok("B42"));
        server.holdAnswers(false);
        server.releaseHeld();
    }

    QTRY_COMPARE_WITH_TIMEOUT(program.process().state(), QProcess::NotRunning, 15000);
    QCOMPARE(program.process().exitCode(), 0);
    QByteArrayList withdrawn;
    for (const TestHttpRequest& request : server.requests()) {
        if (request.path() == HelpdeskPaths::Delete)
            withdrawn.append(request.body);
    }
    // Never an earlier cycle's ID, never the text shown before any ID: the one the request brought.
    QCOMPARE(withdrawn, answered ? QByteArrayList{"id=B42"} : QByteArrayList{});
}

void SessionEndTest::onlyTheServersProcessesAreStopped()
{
    QTcpServer viewer;
    QVERIFY(viewer.listen(QHostAddress::LocalHost));
    TestHttpServer server;
    routeAcceptingHelpdesk(server, viewer.serverPort());
    VirtualDisplay display;
    QVERIFY2(!display.name().isEmpty(), "Xvfb did not start");
    // A shell leaves a child of its own running, then becomes Telvora: that child is Telvora's from the
    // start, and it answers SIGTERM at once by leaving a mark and ending.
    QTemporaryDir marks;
    const QString mark = marks.filePath(QStringLiteral("terminated"));
    const QString pidFile = marks.filePath(QStringLiteral("pid"));
    QFile script(marks.filePath(QStringLiteral("bystander.sh")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("echo $$ > '%1'\ntrap \"touch '%2'; exit\" TERM\n"
                                "while :; do sleep 1 & wait $!; done\n")
                     .arg(pidFile, mark)
                     .toLocal8Bit());
    script.close();
    RunningProgram program(server, display.name(), {},
                           QStringLiteral("sh '%1' & exec ./telvora").arg(script.fileName()));
    const LeftoverKiller leftovers(program.standIn());
    QVERIFY(program.process().waitForStarted(5000));
    const auto writtenPid = [&pidFile] {
        QFile text(pidFile);
        return text.open(QIODevice::ReadOnly) ? text.readAll().trimmed().toLongLong() : 0;
    };
    qint64 bystander = 0;
    QTRY_VERIFY_WITH_TIMEOUT((bystander = writtenPid()) > 0, 10000);
    // Ended by the test whatever happens, so that it keeps nothing of the test's open.
    const auto endBystander = qScopeGuard([bystander] { ::kill(static_cast<pid_t>(bystander), SIGKILL); });

    QString mainWindow;
    QVERIFY(switchOn(program, &mainWindow));
    QTRY_VERIFY_WITH_TIMEOUT(viewer.hasPendingConnections(), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(processesRunning(program.standIn()).size(), 1, 10000);
    program.pressEnter(mainWindow); // off: the server is asked to end
    QTRY_VERIFY_WITH_TIMEOUT(processesRunning(program.standIn()).isEmpty(), 15000);
    // A signal sent with the server's would have left its mark by now; a moment more rules out a late one.
    QTest::qWait(500);
    QVERIFY2(!QFile::exists(mark), "a child Telvora had before any server was signalled");
    QVERIFY(QFile::exists(QStringLiteral("/proc/%1").arg(bystander)));
}

QTEST_GUILESS_MAIN(SessionEndTest)
#include "tst_sessionend.moc"
