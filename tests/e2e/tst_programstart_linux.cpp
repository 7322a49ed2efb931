// The real telvora started as a process, offscreen, against a helpdesk server on loopback: the command
// line, where the program looks for its INI when started through links, and one instance per user.
// The web prefix of the first request tells which INI the program read.

#include "ProgramCopy.h"
#include "TestHttpServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The macro has to expand to a string literal, as QStringLiteral accepts nothing else. The tests
// start copies, because the program looks for its files beside itself.
const QString BuiltProgram = QStringLiteral(TELVORA_EXECUTABLE);
// Name of the socket file through which a later start reaches the running instance; the tests look
// for it in the runtime folder or in its replacement under TMPDIR.
const QString InstanceSocket = QStringLiteral("telvora.instance");

// runtimeFolder: XDG_RUNTIME_DIR; empty: none. tempFolder, when given, is TMPDIR. pathFolder goes before
// PATH.
QProcessEnvironment environmentWith(const QString& runtimeFolder, const QString& pathFolder = {},
                                    const QString& tempFolder = {})
{
    QProcessEnvironment environment = Programs::offscreenEnvironment();
    // An empty name removes the variable instead of setting it to an empty value, so the caller's
    // own XDG_RUNTIME_DIR cannot leak into the test.
    if (runtimeFolder.isEmpty())
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    else
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
    // QDir::tempPath() follows TMPDIR on Unix, which keeps the program's fallback folders inside
    // the test's own temporary folder.
    if (!tempFolder.isEmpty())
        environment.insert(QStringLiteral("TMPDIR"), tempFolder);
    // Put in front so that its commands are found first, while the rest stays reachable:
    // "/tmp/x/bin" before "/usr/bin" gives "/tmp/x/bin:/usr/bin".
    if (!pathFolder.isEmpty())
        environment.insert(QStringLiteral("PATH"),
                           pathFolder + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
    return environment;
}

// Looks through all requests received so far for an exact path, whatever their order.
bool requested(const TestHttpServer& server, const QByteArray& path)
{
    for (const TestHttpRequest& request : server.requests())
        if (request.path() == path)
            return true;
    return false;
}

} // namespace

// Most tests take the first HTTP request as the sign that a program is up, and a request count
// that stays the same as the sign that a later start did not become an instance of its own.
// Temporary runtime folders keep the instances of one test apart from those of another and from a
// telvora the developer has running. Programs is declared after the server and the folders, so the
// processes end before what they use goes away.
class TestProgramStart : public QObject
{
    Q_OBJECT

private slots:
    void commandLine_data();
    void commandLine();
    void iniBesideTheRealProgram_data();
    void iniBesideTheRealProgram();
    void secondStartHandsOverToTheFirst();
    void killedInstanceDoesNotBlockTheNext();
    void otherUserHasItsOwnInstance();
    void withoutRuntimeFolderStillOneInstance();
    void runtimeFolderTooDeepStillOneInstance();
    void socketPlaceTakenRefusesToStart_data();
    void socketPlaceTakenRefusesToStart();
};

// The long and the short form of each option share one expected list, so they must print the same
// lines.
void TestProgramStart::commandLine_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QStringList>("expected"); // lines of the output, %1 the program's folder
    const QStringList version{QStringLiteral("telvora " TELVORA_VERSION)};
    const QStringList help{QStringLiteral("Použití: telvora [--help | --version]"),
                           QStringLiteral("Nastavení:                %1/telvora.ini"),
                           QStringLiteral("Server vzdálené správy:   %1/Pendrix.dll")};
    QTest::newRow("--version") << "--version" << version;
    QTest::newRow("-v") << "-v" << version;
    QTest::newRow("--help") << "--help" << help;
    QTest::newRow("-h") << "-h" << help;
}

void TestProgramStart::commandLine()
{
    QFETCH(QString, argument);
    QFETCH(QStringList, expected);
    QTemporaryDir folder;
    const QString program = folder.filePath(QStringLiteral("telvora"));
    QVERIFY(QFile::copy(BuiltProgram, program));

    // No display at all: a terminal user's question is answered without one.
    QProcess process;
    // Built from the system environment and not from Programs::offscreenEnvironment(), which would
    // set the platform that this test has to do without.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    process.setProcessEnvironment(environment);
    process.start(program, {argument});
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    // Anything on the error output fails the test, including a complaint from Qt about a missing
    // display.
    QCOMPARE(process.readAllStandardError(), QByteArray());
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
    // Each expected line must equal a whole line of the output; further lines and their order do
    // not matter. The loop copies the line because replace() changes it in place: with the folder
    // /tmp/x, "%1/telvora.ini" at its end becomes "/tmp/x/telvora.ini".
    for (QString line : expected) {
        line.replace(QStringLiteral("%1"), folder.path());
        QVERIFY2(lines.contains(line), qPrintable(lines.join(QLatin1Char('\n'))));
    }
}

void TestProgramStart::iniBesideTheRealProgram_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("the program itself") << "direct";
    QTest::newRow("an absolute link") << "absolute";
    QTest::newRow("a relative link") << "relative";
    QTest::newRow("a command on the PATH, a relative link") << "path";
}

// Three INI files differ in their prefix alone: /opt/ beside the program, /bin/ beside the link
// and /work/ in the working folder. The path of the first request therefore names the file that
// was read; a program that stopped at the link would ask for /bin/active_ops.php.
void TestProgramStart::iniBesideTheRealProgram()
{
    QFETCH(QString, how);
    TestHttpServer server;
    Installation installation(server);
    QTemporaryDir runtime;
    const QDir top(installation.folder.path());
    // Decoys: an INI beside the link and one in the working folder.
    QVERIFY(top.mkpath(QStringLiteral("bin")) && top.mkpath(QStringLiteral("work")));
    QVERIFY(writeFile(top.filePath(QStringLiteral("bin/telvora.ini")), iniFor(server, "/bin/")));
    QVERIFY(writeFile(top.filePath(QStringLiteral("work/telvora.ini")), iniFor(server, "/work/")));
    const QString link = top.filePath(QStringLiteral("bin/telvora"));
    // A relative target is resolved from the folder of the link, here bin/../opt/telvora, although
    // the program is started in work. The "direct" row needs no link.
    if (how == "absolute")
        QVERIFY(QFile::link(installation.program(), link));
    else if (how == "relative" || how == "path")
        QVERIFY(QFile::link(QStringLiteral("../opt/telvora"), link));

    Programs programs;
    // In the "path" row, exec replaces the shell with telvora, so the QProcess follows the program
    // itself and its state and error output are those of telvora.
    QProcess* started = nullptr;
    if (how == "direct")
        started =
            programs.start(installation.program(), {}, environmentWith(runtime.path()), top.filePath("work"));
    else if (how == "path")
        // The shell looks the command up in PATH, as a user's terminal or the desktop entry does.
        started =
            programs.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exec telvora")},
                           environmentWith(runtime.path(), top.filePath("bin")), top.filePath("work"));
    else
        started = programs.start(link, {}, environmentWith(runtime.path()), top.filePath("work"));

    QVERIFY2(server.waitForRequests(1, 15000), qPrintable(started->readAllStandardError()));
    QCOMPARE(server.lastRequest().path(), QByteArray("/opt/active_ops.php"));
    QCOMPARE(started->state(), QProcess::Running);
}

void TestProgramStart::secondStartHandsOverToTheFirst()
{
    TestHttpServer server;
    Installation installation(server);
    QTemporaryDir runtime;
    Programs programs;
    QProcess* first = programs.start(installation.program(), {}, environmentWith(runtime.path()));
    // The second start has to wait for this request; otherwise the two would race and either could
    // become the instance.
    QVERIFY2(server.waitForRequests(1, 15000), qPrintable(first->readAllStandardError()));
    QVERIFY(QFile::exists(QDir(runtime.path()).filePath(InstanceSocket)));

    QProcess* second = programs.start(installation.program(), {}, environmentWith(runtime.path()));
    // A second start that opened its own window would keep running and fail here after 15 seconds.
    QVERIFY(second->waitForFinished(15000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    // Printed only once the first instance has answered that it brought its window up.
    const QString said = QString::fromUtf8(second->readAllStandardError());
    QVERIFY2(said.contains(QStringLiteral("přeneseno do popředí")), qPrintable(said));
    // Still the first program's one request. The check also relies on that program not asking
    // again while the test runs.
    QCOMPARE(server.requestCount(), 1);
    QCOMPARE(first->state(), QProcess::Running);
}

void TestProgramStart::killedInstanceDoesNotBlockTheNext()
{
    TestHttpServer server;
    Installation installation(server);
    QTemporaryDir runtime;
    Programs programs;
    QProcess* killed = programs.start(installation.program(), {}, environmentWith(runtime.path()));
    QVERIFY(server.waitForRequests(1, 15000));
    // kill() sends SIGKILL, so the program gets no chance to remove its socket.
    killed->kill();
    QVERIFY(killed->waitForFinished(5000));
    // A precondition of the test: without the leftover socket, the next start would have nothing
    // to overcome.
    QVERIFY2(QFile::exists(QDir(runtime.path()).filePath(InstanceSocket)),
             "a killed instance leaves its socket behind");

    QProcess* next = programs.start(installation.program(), {}, environmentWith(runtime.path()));
    // One request came from the killed program, so the second one shows that the next start came
    // up fully.
    QVERIFY2(server.waitForRequests(2, 15000), qPrintable(next->readAllStandardError()));
    QCOMPARE(next->state(), QProcess::Running);

    // The new instance is the one later starts hand over to.
    QProcess* third = programs.start(installation.program(), {}, environmentWith(runtime.path()));
    // The count staying at 2 shows that the third start handed over and did not take the leftover
    // socket for a dead instance again.
    QVERIFY(third->waitForFinished(15000));
    QCOMPARE(third->exitCode(), 0);
    QCOMPARE(server.requestCount(), 2);
}

// Both programs run under the same account; the different runtime folders stand for the two users.
// Two requests with both processes still running mean that neither handed over to the other.
void TestProgramStart::otherUserHasItsOwnInstance()
{
    TestHttpServer server;
    Installation installation(server);
    QTemporaryDir runtimeOfOne;
    QTemporaryDir runtimeOfOther;
    Programs programs;
    QProcess* one = programs.start(installation.program(), {}, environmentWith(runtimeOfOne.path()));
    QVERIFY(server.waitForRequests(1, 15000));
    QProcess* other = programs.start(installation.program(), {}, environmentWith(runtimeOfOther.path()));
    QVERIFY2(server.waitForRequests(2, 15000), qPrintable(other->readAllStandardError()));
    QCOMPARE(one->state(), QProcess::Running);
    QCOMPARE(other->state(), QProcess::Running);
    QVERIFY(requested(server, "/opt/active_ops.php"));
}

// With no runtime folder and Qt's fallback owned by another user, the program has to make its own
// folder under TMPDIR. The test runs as root, whose user number is 0, so the socket is expected at
// telvora-0/telvora.instance in there.
void TestProgramStart::withoutRuntimeFolderStillOneInstance()
{
    if (geteuid() != 0)
        QSKIP("only root can give a folder to another user");
    TestHttpServer server;
    Installation installation(server);
    // Qt's own fallback for a missing XDG_RUNTIME_DIR belongs to someone else here.
    QTemporaryDir temp;
    // Qt names its fallback after the account, so for root the folder to occupy is runtime-root.
    const passwd* user = getpwuid(geteuid());
    QVERIFY(user != nullptr);
    const QString qtFallback =
        temp.filePath(QStringLiteral("runtime-") + QString::fromLocal8Bit(user->pw_name));
    QVERIFY(QDir().mkdir(qtFallback));
    // Needs root. Any owner other than the effective user would do.
    QCOMPARE(chown(QFile::encodeName(qtFallback).constData(), 65534, 65534), 0);

    Programs programs;
    // Both starts get the same TMPDIR, as it is now the one place where they can find each other.
    QProcess* first = programs.start(installation.program(), {}, environmentWith({}, {}, temp.path()));
    QVERIFY2(server.waitForRequests(1, 15000), qPrintable(first->readAllStandardError()));

    QProcess* second = programs.start(installation.program(), {}, environmentWith({}, {}, temp.path()));
    QVERIFY(second->waitForFinished(15000));
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(server.requestCount(), 1);
    QCOMPARE(first->state(), QProcess::Running);
    // In a folder of the user's own, made for it.
    QVERIFY(QFile::exists(temp.filePath(QStringLiteral("telvora-%1/").arg(geteuid()) + InstanceSocket)));
}

// On Linux a socket address holds a path of at most 108 bytes, so a socket in this folder cannot
// be addressed. Both starts must settle on the same other place under TMPDIR, or each would
// believe itself to be the first.
void TestProgramStart::runtimeFolderTooDeepStillOneInstance()
{
    TestHttpServer server;
    Installation installation(server);
    // An XDG_RUNTIME_DIR of 130 characters, of the user's own: no socket address reaches into it.
    QTemporaryDir scratch;
    // Pads the name to the exact length: a scratch path of 20 characters leaves 130 - 20 - 1 = 109
    // letters, the 1 being the slash.
    const QString runtime = scratch.filePath(QString(130 - scratch.path().size() - 1, QLatin1Char('r')));
    QCOMPARE(runtime.size(), 130);
    QVERIFY(QDir().mkdir(runtime));
    // Private to the user, as a runtime folder should be, so that its length remains the one
    // reason not to use it.
    QCOMPARE(chmod(QFile::encodeName(runtime).constData(), 0700), 0);
    QTemporaryDir temp;

    Programs programs;
    QProcess* first = programs.start(installation.program(), {}, environmentWith(runtime, {}, temp.path()));
    QVERIFY2(server.waitForRequests(1, 15000), qPrintable(first->readAllStandardError()));
    QProcess* second = programs.start(installation.program(), {}, environmentWith(runtime, {}, temp.path()));
    const bool finished = second->waitForFinished(15000);
    // Read before the first check because reading empties the buffer: the same text serves as the
    // failure message and for the search below.
    const QString said = QString::fromUtf8(second->readAllStandardError());
    QVERIFY2(finished, qPrintable(said));
    QCOMPARE(second->exitCode(), 0);
    QVERIFY2(said.contains(QStringLiteral("přeneseno do popředí")), qPrintable(said));
    QCOMPARE(server.requestCount(), 1);
    QCOMPARE(first->state(), QProcess::Running);
    QVERIFY(QFile::exists(temp.filePath(QStringLiteral("telvora-%1/").arg(geteuid()) + InstanceSocket)));
}

void TestProgramStart::socketPlaceTakenRefusesToStart_data()
{
    QTest::addColumn<QString>("taker");
    QTest::newRow("a folder") << "folder";
    QTest::newRow("a regular file") << "file";
    QTest::newRow("a FIFO") << "fifo";
}

// Puts something other than a socket where the socket belongs. The program must exit with code 1,
// name the path and leave the entry as it was.
void TestProgramStart::socketPlaceTakenRefusesToStart()
{
    QFETCH(QString, taker);
    TestHttpServer server;
    Installation installation(server);
    QTemporaryDir runtime;
    const QString socketPath = QDir(runtime.path()).filePath(InstanceSocket);
    // The C calls need the path in the file system's encoding.
    const QByteArray name = QFile::encodeName(socketPath);
    const QByteArray content = "not a socket\n";
    if (taker == "folder")
        QVERIFY(QDir().mkdir(socketPath));
    else if (taker == "file")
        QVERIFY(writeFile(socketPath, content));
    else
        QCOMPARE(mkfifo(name.constData(), 0600), 0);
    // lstat() describes the entry itself and would not follow a link. What it returns now is
    // compared with the state after both starts.
    struct stat before = {};
    QCOMPARE(lstat(name.constData(), &before), 0);

    // Each start would find the place taken and run unguarded beside the others, or remove what someone
    // put there: none starts, and what stands there stays.
    Programs programs;
    // The second round shows that the first did not clear the place: a start that removed the
    // entry and then failed would let the next one through.
    for (int start = 0; start < 2; ++start) {
        QProcess* refused = programs.start(installation.program(), {}, environmentWith(runtime.path()));
        // A program that started in spite of the entry would keep running and use up this wait.
        const bool finished = refused->waitForFinished(15000);
        const QString said = QString::fromUtf8(refused->readAllStandardError());
        QVERIFY2(finished, qPrintable(said));
        QCOMPARE(refused->exitStatus(), QProcess::NormalExit);
        QCOMPARE(refused->exitCode(), 1);
        // The message has to name the path, so that the user can find what stands in the way.
        QVERIFY2(said.contains(socketPath), qPrintable(said));
    }
    QCOMPARE(server.requestCount(), 0);
    struct stat after = {};
    QCOMPARE(lstat(name.constData(), &after), 0);
    // The inode shows whether the entry was replaced by another; the mode covers both its type and
    // its permissions.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    // Emptying or overwriting a file keeps its inode and mode, so the content needs a check of its
    // own.
    if (taker == "file") {
        QFile file(socketPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
    }
}

// This process needs just a QCoreApplication, as the windows belong to the programs it starts; the
// test itself therefore runs without a display.
QTEST_GUILESS_MAIN(TestProgramStart)
#include "tst_programstart_linux.moc"
