// The real telvora.exe started as a process, offscreen, against a helpdesk server on loopback: the command
// line, the INI beside the executable whatever the working folder, and one instance per user and session.
// The web prefix of the first request tells which INI the program read.

#include "ProgramCopy.h"
#include "TestHttpServer.h"
#include "ui/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <vector>

namespace {

// Most tests copy the built program into a temporary folder, directly or through Installation,
// start it from there and judge it from outside by exit code, output, process state and the
// requests the test server counts. The instance tests wait for the first program's request before
// doing anything else, because that request is the sign that it is up. The free functions above
// the test class are the Win32 side: they read the user's SID and the pipe's access list, find a
// message box of another process, and start a program without a console.
const QString BuiltProgram = QStringLiteral(TELVORA_EXECUTABLE);

// Gives the SID in its text form, such as S-1-5-..., or an empty string when any step fails, which
// the caller has to check.
QString currentUserSid()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    DWORD size = 0;
    // Called without a buffer, this fails on purpose and only fills in the size, since a SID has
    // no fixed length. The second call then fetches the data.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    QString text;
    wchar_t* sid = nullptr;
    if (GetTokenInformation(token, TokenUser, buffer.data(), size, &size) &&
        ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid)) {
        text = QString::fromWCharArray(sid);
        LocalFree(sid);
    }
    CloseHandle(token);
    return text;
}

// The accounts the pipe's access list lets in, as SID texts.
QStringList pipeAccess(const QString& name)
{
    const QString path = QStringLiteral("\\\\.\\pipe\\") + name;
    // READ_CONTROL asks for just the right to read the security descriptor, not to read or write
    // data through the pipe.
    const HANDLE pipe = CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), READ_CONTROL, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    // The error goes into the returned list, so a comparison with the expected SID fails and
    // prints the reason.
    if (pipe == INVALID_HANDLE_VALUE)
        return {QStringLiteral("cannot open: %1").arg(GetLastError())};
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    QStringList accounts;
    // The list returned in dacl points into descriptor, so only descriptor is freed, and only
    // after the loop. A null DACL would let everyone in, so it gets a text of its own instead of
    // an empty list, which would look like nobody being admitted.
    if (GetSecurityInfo(pipe, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                        &descriptor) == ERROR_SUCCESS &&
        dacl != nullptr) {
        for (DWORD i = 0; i < dacl->AceCount; ++i) {
            void* ace = nullptr;
            // Only plain allow entries count; deny entries and other types are skipped, as their
            // layout or meaning differs.
            if (!GetAce(dacl, i, &ace) || static_cast<ACE_HEADER*>(ace)->AceType != ACCESS_ALLOWED_ACE_TYPE)
                continue;
            wchar_t* sid = nullptr;
            // The SID lies inside the entry itself, beginning at SidStart, so the address of that
            // field serves as the SID pointer.
            if (ConvertSidToStringSidW(&static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart, &sid)) {
                accounts.append(QString::fromWCharArray(sid));
                LocalFree(sid);
            }
        }
    } else {
        accounts.append(QStringLiteral("no access list"));
    }
    LocalFree(descriptor);
    CloseHandle(pipe);
    return accounts;
}

// The text of a message box of process `pid` titled "Telvora"; empty while there is none.
QString telvoraBoxText(DWORD pid, HWND* found)
{
    struct Search
    {
        DWORD pid;
        HWND box = nullptr;
    } search{pid};
    // A lambda without captures is needed to convert to the Win32 callback type, so the search
    // state travels through the LPARAM. Returning FALSE stops the enumeration at the first match.
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            // Sixteen characters hold both names looked for. Longer ones are cut to 15 characters
            // and cannot match by accident.
            wchar_t className[16] = {};
            wchar_t title[16] = {};
            GetClassNameW(window, className, 16);
            GetWindowTextW(window, title, 16);
            // "#32770" is the window class of system dialogs, which keeps an ordinary window with
            // the same title from matching.
            if (owner == s->pid && QString::fromWCharArray(className) == QLatin1String("#32770") &&
                QString::fromWCharArray(title) == QLatin1String("Telvora")) {
                s->box = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    *found = search.box;
    if (search.box == nullptr)
        return {};
    // A message box's text is its static control 0xFFFF.
    wchar_t text[512] = {};
    GetDlgItemTextW(search.box, 0xFFFF, text, 512);
    return QString::fromWCharArray(text);
}

// Starts program as Explorer would: no console, no standard handles; or with standard error to `errorFile`.
PROCESS_INFORMATION startWithoutConsole(const QString& program, const QString& errorFile)
{
    // Quoted so that a path with spaces stays one argument. The string is not const because
    // CreateProcessW may write into the buffer it is given.
    QString commandLine = QLatin1Char('"') + QDir::toNativeSeparators(program) + QLatin1Char('"');
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    HANDLE error = INVALID_HANDLE_VALUE;
    if (!errorFile.isEmpty()) {
        // The TRUE makes the handle inheritable; without it the child could not use the number
        // passed in hStdError.
        SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        error = CreateFileW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(errorFile).utf16()),
                            GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS, 0, nullptr);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdError = error;
    }
    PROCESS_INFORMATION process{};
    // Handles are inherited only when there is an error file. If the start fails, process stays
    // zeroed, so callers test hProcess for null. On success the caller owns both handles.
    CreateProcessW(nullptr, reinterpret_cast<wchar_t*>(commandLine.data()), nullptr, nullptr,
                   error != INVALID_HANDLE_VALUE, DETACHED_PROCESS, nullptr, nullptr, &startup, &process);
    // The child has its own inherited copy, so this one is no longer needed.
    if (error != INVALID_HANDLE_VALUE)
        CloseHandle(error);
    return process;
}

} // namespace

// QtTest pairs each slot with the _data slot of the same name and runs it once per row.
class TestProgramStart : public QObject
{
    Q_OBJECT

private slots:
    void commandLine_data();
    void commandLine();
    void iniBesideTheProgram();
    void secondStartHandsOverToTheFirst();
    void killedInstanceDoesNotBlockTheNext();
    void onlyThisUserMayConnect();
    void helpRedirectedInCmd();
    void refusalReachesTheUser_data();
    void refusalReachesTheUser();
};

void TestProgramStart::commandLine_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QStringList>("expected"); // lines of the output, %1 the program's folder
    const QStringList version{QStringLiteral("telvora " TELVORA_VERSION)};
    const QStringList help{QStringLiteral("Použití: telvora [--help | --version]"),
                           QStringLiteral("Nastavení:                %1\\telvora.ini"),
                           QStringLiteral("Server vzdálené správy:   %1\\Pendrix.dll")};
    QTest::newRow("--version") << "--version" << version;
    QTest::newRow("--help") << "--help" << help;
}

void TestProgramStart::commandLine()
{
    QFETCH(QString, argument);
    QFETCH(QStringList, expected);
    QTemporaryDir folder;
    QVERIFY(QFile::copy(BuiltProgram, folder.filePath(QStringLiteral("telvora.exe"))));

    QProcess process;
    process.start(folder.filePath(QStringLiteral("telvora.exe")), {argument});
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
    const QStringList lines = output.split(QLatin1Char('\n'));
    for (QString line : expected) {
        // For a folder C:/Temp/x, "%1\telvora.ini" becomes "C:\Temp\x\telvora.ini". Lines without
        // %1 stay as they are.
        line.replace(QStringLiteral("%1"), QDir::toNativeSeparators(folder.path()));
        // Splitting at the line feed leaves a carriage return on lines ended with CR LF, so both
        // forms are accepted.
        QVERIFY2(lines.contains(line) || lines.contains(line + QLatin1Char('\r')), qPrintable(output));
    }
}

void TestProgramStart::iniBesideTheProgram()
{
    // telvora.exe reads telvora.ini beside it, not the one in the folder it was started from.
    TestHttpServer server;
    Installation installation(server);
    const QDir top(installation.folder.path());
    QVERIFY(top.mkpath(QStringLiteral("work")));
    // A decoy: were it read, the first request would not have the /opt/ path expected below.
    QVERIFY(writeFile(top.filePath(QStringLiteral("work/telvora.ini")), iniFor(server, "/work/")));

    Programs programs;
    QProcess* started = programs.start(installation.program(), {}, Programs::offscreenEnvironment(),
                                       top.filePath(QStringLiteral("work")));
    QVERIFY2(server.waitForRequests(1, 30000), qPrintable(started->readAllStandardError()));
    QCOMPARE(server.lastRequest().path(), QByteArray("/opt/active_ops.php"));
    QCOMPARE(started->state(), QProcess::Running);
}

void TestProgramStart::secondStartHandsOverToTheFirst()
{
    TestHttpServer server;
    Installation installation(server);
    Programs programs;
    QProcess* first = programs.start(installation.program());
    // Without this wait the two starts would race, and either could become the first.
    QVERIFY2(server.waitForRequests(1, 30000), qPrintable(first->readAllStandardError()));

    QProcess* second = programs.start(installation.program());
    QVERIFY(second->waitForFinished(30000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    // Still one request, so the second start ended without contacting the helpdesk itself.
    QCOMPARE(server.requestCount(), 1);
    QCOMPARE(first->state(), QProcess::Running);
}

void TestProgramStart::killedInstanceDoesNotBlockTheNext()
{
    TestHttpServer server;
    Installation installation(server);
    Programs programs;
    QProcess* killed = programs.start(installation.program());
    QVERIFY(server.waitForRequests(1, 30000));
    // On Windows this terminates the process outright, so none of its own clean-up runs.
    killed->kill();
    QVERIFY(killed->waitForFinished(10000));

    // Nothing of the killed one is left to stand in the way.
    QProcess* next = programs.start(installation.program());
    QVERIFY2(server.waitForRequests(2, 30000), qPrintable(next->readAllStandardError()));
    QCOMPARE(next->state(), QProcess::Running);
    // Shows that the successor holds the place in full: a further start ends with 0 and the count
    // stays at 2.
    QProcess* third = programs.start(installation.program());
    QVERIFY(third->waitForFinished(30000));
    QCOMPARE(third->exitCode(), 0);
    QCOMPARE(server.requestCount(), 2);
}

void TestProgramStart::onlyThisUserMayConnect()
{
    TestHttpServer server;
    Installation installation(server);
    Programs programs;
    QProcess* first = programs.start(installation.program());
    QVERIFY2(server.waitForRequests(1, 30000), qPrintable(first->readAllStandardError()));

    // Worked out in the test's own process, which matches the program's name because both run as
    // the same user in the same session.
    const QString name = SingleInstance::placeForUser().socketPath;
    const QString sid = currentUserSid();
    QVERIFY(!sid.isEmpty());
    DWORD session = 0;
    QVERIFY(ProcessIdToSessionId(GetCurrentProcessId(), &session));
    // For session 1 the name reads telvora-S-1-5-...-1.
    QCOMPARE(name, QStringLiteral("telvora-%1-%2").arg(sid).arg(session));
    // The whole list is compared, so one more allowed account fails the test just as a missing one
    // does.
    QCOMPARE(pipeAccess(name), QStringList{sid});
}

void TestProgramStart::helpRedirectedInCmd()
{
    // As typed in cmd: a redirect set up by the shell, not by the one starting us.
    QTemporaryDir folder;
    const QString program = QDir::toNativeSeparators(folder.filePath(QStringLiteral("telvora.exe")));
    QVERIFY(QFile::copy(BuiltProgram, program));
    const QString output = QDir::toNativeSeparators(folder.filePath(QStringLiteral("out.txt")));
    QProcess cmd;
    // cmd strips the outermost pair of quotes after /c, leaving "program" --help > "file" with
    // both paths still quoted. Native arguments keep QProcess from adding its own escaping.
    cmd.setNativeArguments(QStringLiteral("/c \"\"%1\" --help > \"%2\"\"").arg(program, output));
    cmd.start(QStringLiteral("cmd.exe"));
    QVERIFY(cmd.waitForFinished(60000));
    QFile file(output);
    // cmd does not wait for a windowed program it starts, so the output may arrive after cmd has
    // ended.
    QTRY_VERIFY_WITH_TIMEOUT(file.size() > 0, 30000);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString help = QString::fromLocal8Bit(file.readAll());
    QVERIFY2(help.contains(QStringLiteral("Použití: telvora [--help | --version]")), qPrintable(help));
    QVERIFY2(
        help.contains(QStringLiteral("Server vzdálené správy:   %1")
                          .arg(QDir::toNativeSeparators(folder.filePath(QStringLiteral("Pendrix.dll"))))),
        qPrintable(help));
}

void TestProgramStart::refusalReachesTheUser_data()
{
    QTest::addColumn<bool>("redirected");
    QTest::newRow("started from Explorer: a message box") << false;
    QTest::newRow("standard error redirected: the file") << true;
}

void TestProgramStart::refusalReachesTheUser()
{
    QFETCH(bool, redirected);
    // An instance that holds the claim and never answers: the start refuses with "neodpovídá".
    const QString mutexName = QStringLiteral("Local\\") + SingleInstance::placeForUser().socketPath;
    const HANDLE claim = CreateMutexW(nullptr, FALSE, reinterpret_cast<const wchar_t*>(mutexName.utf16()));
    QVERIFY(claim != nullptr);
    const auto release = qScopeGuard([claim] { CloseHandle(claim); });
    // No console of ours for the program to join.
    FreeConsole();
    QTemporaryDir folder;
    const QString program = folder.filePath(QStringLiteral("telvora.exe"));
    QVERIFY(QFile::copy(BuiltProgram, program));
    const QString errorFile = redirected ? folder.filePath(QStringLiteral("error.txt")) : QString();

    const PROCESS_INFORMATION process = startWithoutConsole(program, errorFile);
    QVERIFY(process.hProcess != nullptr);
    // Guards run in reverse order, so a program left over from a failed check is ended before the
    // folder is removed and the claim released. After a normal end the terminate call has no
    // effect.
    const auto end = qScopeGuard([&process] {
        TerminateProcess(process.hProcess, 99);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    });
    const QString refusal = QStringLiteral("Telvora už běží, ale neodpovídá.");
    if (!redirected) {
        HWND box = nullptr;
        // Polled because the box appears some time after the start. Each try sets box again, so
        // after a match it holds the window to be answered.
        QTRY_COMPARE_WITH_TIMEOUT(telvoraBoxText(process.dwProcessId, &box), refusal, 60000);
        // Acts as a click on OK. Posting returns at once, without waiting for the other process to
        // handle it.
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
    // With the error redirected no box may wait for a click: the program ends by itself.
    QCOMPARE(WaitForSingleObject(process.hProcess, 60000), DWORD(WAIT_OBJECT_0));
    DWORD status = 0;
    QVERIFY(GetExitCodeProcess(process.hProcess, &status));
    // The refusal gives 1 in both rows, distinct from the 99 used by the guard.
    QCOMPARE(status, DWORD(1));
    if (redirected) {
        QFile file(errorFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // A redirect takes the ANSI code page's bytes: windows-1250 on a Czech system, where "ě" survives;
        // the test's prefix may have another, which carries what it can.
        QCOMPARE(QString::fromLocal8Bit(file.readAll()).trimmed(),
                 QString::fromLocal8Bit(refusal.toLocal8Bit()));
    }
}

// The test process needs no GUI application of its own, since the windows belong to the started
// programs.
QTEST_GUILESS_MAIN(TestProgramStart)
#include "tst_programstart_windows.moc"
