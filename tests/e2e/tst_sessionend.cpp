// The real program in a real X session on a virtual display, switched on with real key presses: when
// the user's session ends (a request to end the program, the display going away) the request is
// withdrawn without a question, and the program exits 0 and leaves no instance socket behind.

#include "SupportRig.h"
#include "TestHttpServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

const QString BuiltProgram = QStringLiteral(TELVORA_EXECUTABLE);

// A virtual X server on the first free display, ended with the object.
class VirtualDisplay
{
public:
    VirtualDisplay()
    {
        m_server.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("800x600x24"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp")});
        if (m_server.waitForReadyRead(15000))
            m_name = QLatin1Char(':') + QString::fromLatin1(m_server.readLine().trimmed());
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

// Telvora on the virtual display against the test's helpdesk, polling every 200 ms once on.
class RunningProgram
{
public:
    RunningProgram(const TestHttpServer& server, const QString& display) : m_display(display)
    {
        QDir(m_folder.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(runtimeFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::copy(BuiltProgram, m_folder.filePath(QStringLiteral("telvora")));
        QFile ini(m_folder.filePath(QStringLiteral("telvora.ini")));
        if (ini.open(QIODevice::WriteOnly))
            ini.write("[CONNECTION]\nSERVER=" + server.hostAndPort().toLatin1() +
                      "\n[TIMER]\nOPERATORS=0\nCONNECT=200\n");
        ini.close();

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder());
        environment.remove(QStringLiteral("SESSION_MANAGER"));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(m_folder.filePath(QStringLiteral("telvora")), {});
    }
    ~RunningProgram()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    QProcess& process() { return m_process; }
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
};

void SessionEndTest::sessionEndWithdrawsAndExits_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("supportOn");
    QTest::newRow("SIGTERM, support on") << "SIGTERM" << true;
    QTest::newRow("SIGHUP, support on") << "SIGHUP" << true;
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
        ::kill(program.process().processId(), end == "SIGTERM" ? SIGTERM : SIGHUP);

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

QTEST_GUILESS_MAIN(SessionEndTest)
#include "tst_sessionend.moc"
