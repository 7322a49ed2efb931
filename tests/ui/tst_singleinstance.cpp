/*
 * Checks SingleInstance against a real file system: which folder placeForUser picks for the
 * socket, and what claim does when something already stands at the socket's path. Each row builds
 * its situation in a temporary directory, mostly with plain POSIX calls so that owner, mode and
 * file type are exact, then runs the code and looks at what is left on disk. The choice of folder
 * is steered through XDG_RUNTIME_DIR and TMPDIR, which are put back afterwards. Rows that need
 * another user's files are skipped unless the tests run as root.
 */
#include "ui/SingleInstance.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The rows that use this id run only as root, user 0, so it surely differs from the user running
// the tests.
constexpr uid_t Nobody = 65534;

// Makes what the row names at path: a folder of ours closed to others ("private"), one open to them
// ("open"), one of another user ("foreign"), a link to a private folder ("link"), a file ("file"), or
// nothing ("absent").
bool make(const QString& kind, const QString& path, const QString& scratch)
{
    // Kept in a variable so that the pointers from constData stay valid for all the calls below.
    const QByteArray name = QFile::encodeName(path);
    if (kind == "absent")
        return true;
    if (kind == "file") {
        QFile file(path);
        return file.open(QIODevice::WriteOnly);
    }
    if (kind == "link") {
        // The target is private and ours, so the link is the only thing that sets this case apart
        // from "private". The target's name is fixed and mkdir fails if it exists, so one scratch
        // folder can serve only one "link".
        const QString target = scratch + QStringLiteral("/link-target");
        return mkdir(QFile::encodeName(target).constData(), 0700) == 0 &&
               symlink(QFile::encodeName(target).constData(), name.constData()) == 0;
    }
    if (mkdir(name.constData(), 0700) != 0)
        return false;
    // The mode is set by chmod because mkdir's mode is cut by the umask: under a umask of 077,
    // asking mkdir for 0755 would give 0700, a private folder.
    if (kind == "open")
        return chmod(name.constData(), 0755) == 0;
    // The mode stays 0700, so the owner is the only difference from a private folder.
    if (kind == "foreign")
        return chown(name.constData(), Nobody, Nobody) == 0;
    // A kind that is not known gives false, so a mistyped row fails at once instead of testing
    // something else.
    return kind == "private";
}

// A socket left at path as a killed instance leaves it: bound, then closed, with nobody listening.
bool makeStaleSocket(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // The name must leave room for the terminating zero, which the zeroed address supplies: with a
    // sun_path of 108 bytes, a name of 107 fits and one of 108 is refused.
    if (name.size() >= qsizetype(sizeof(address.sun_path)))
        return false;
    std::copy(name.begin(), name.end(), address.sun_path);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (socket < 0)
        return false;
    // bind creates the socket's file and close does not remove it, so the path stays behind with
    // no process to answer a connection.
    const bool bound = bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    close(socket);
    return bound && chmod(name.constData(), 0600) == 0;
}

// What stands at path: "nothing", "socket", "file", "fifo", "folder", "link" or "other".
QString kindAt(const QString& path)
{
    struct stat info = {};
    // lstat describes a link itself; stat would follow it and report a link to a socket as
    // "socket". Any failure to read the path counts as "nothing".
    if (lstat(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("nothing");
    if (S_ISSOCK(info.st_mode))
        return QStringLiteral("socket");
    if (S_ISREG(info.st_mode))
        return QStringLiteral("file");
    if (S_ISFIFO(info.st_mode))
        return QStringLiteral("fifo");
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("folder");
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("link");
    return QStringLiteral("other");
}

// A folder at a path too long for a local socket's address (which holds at most 107 bytes) to reach a
// socket inside it; parents made as needed.
QString deepFolder(const QString& under, const QString& name)
{
    // The 120 letters alone exceed the 107 bytes, yet stay below the usual limit of 255 bytes for
    // one file name, so the folder can still be created.
    return under + QLatin1Char('/') + QString(120, QLatin1Char('d')) + QLatin1Char('/') + name;
}

// Remembers a variable when constructed and puts it back at the end of the scope, also when a
// failed QVERIFY returns early from the test.
class Environment
{
public:
    explicit Environment(const char* name)
        : m_name(name), m_set(qEnvironmentVariableIsSet(name)), m_value(qgetenv(name))
    {}
    ~Environment()
    {
        // A variable that was set but empty becomes empty again, while one that was not set is
        // removed; the saved value alone would not tell these apart.
        if (m_set)
            qputenv(m_name, m_value);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object, as a string literal does.
    const char* m_name;
    bool m_set;
    QByteArray m_value;
};

} // namespace

// Where the one-instance socket goes, and what a claim makes of a place that cannot serve. Two starts
// that disagree on the place, or a place someone else controls, would let two windows run.
class SingleInstanceTest : public QObject
{
    Q_OBJECT

private slots:
    void placeForUser_data();
    void placeForUser();
    void claim_data();
    void claim();
};

void SingleInstanceTest::placeForUser_data()
{
    QTest::addColumn<QString>("runtime");  // what XDG_RUNTIME_DIR names; "unset": no such variable
    QTest::addColumn<QString>("own");      // what stands where our own folder goes
    QTest::addColumn<QString>("deep");     // "runtime", "both" (and TMPDIR): too long for a socket's path
    QTest::addColumn<QString>("expected"); // "runtime", "own", "own in /tmp" or "refused"

    QTest::newRow("runtime folder") << "private"
                                    << "absent"
                                    << ""
                                    << "runtime";
    QTest::newRow("no runtime folder: our own is made") << "unset"
                                                        << "absent"
                                                        << ""
                                                        << "own";
    QTest::newRow("no runtime folder: our own is used") << "unset"
                                                        << "private"
                                                        << ""
                                                        << "own";
    // In this row and the next three, an unfit runtime folder is no error: it is passed over and
    // our own folder in the temporary folder is used.
    QTest::newRow("runtime folder of another user") << "foreign"
                                                    << "absent"
                                                    << ""
                                                    << "own";
    QTest::newRow("runtime folder open to others") << "open"
                                                   << "absent"
                                                   << ""
                                                   << "own";
    QTest::newRow("runtime folder through a link") << "link"
                                                   << "absent"
                                                   << ""
                                                   << "own";
    QTest::newRow("runtime folder missing") << "absent"
                                            << "absent"
                                            << ""
                                            << "own";
    // An unfit folder at our own place is refused, with no further fallback; only a path that is
    // too long leads on to /tmp.
    QTest::newRow("own folder of another user") << "unset"
                                                << "foreign"
                                                << ""
                                                << "refused";
    QTest::newRow("own folder open to others") << "unset"
                                               << "open"
                                               << ""
                                               << "refused";
    QTest::newRow("own folder through a link") << "unset"
                                               << "link"
                                               << ""
                                               << "refused";
    // The runtime folder is foreign here only to force the step to our own folder, so this row
    // needs root as well.
    QTest::newRow("own folder is a file") << "foreign"
                                          << "file"
                                          << ""
                                          << "refused";
    QTest::newRow("runtime folder path too long") << "private"
                                                  << "absent"
                                                  << "runtime"
                                                  << "own";
    QTest::newRow("runtime and temporary folder paths too long") << "private"
                                                                 << "absent"
                                                                 << "both"
                                                                 << "own in /tmp";
    QTest::newRow("temporary folder path too long") << "unset"
                                                    << "absent"
                                                    << "both"
                                                    << "own in /tmp";
}

void SingleInstanceTest::placeForUser()
{
    QFETCH(QString, runtime);
    QFETCH(QString, own);
    QFETCH(QString, deep);
    QFETCH(QString, expected);
    if ((runtime == "foreign" || own == "foreign") && geteuid() != 0)
        QSKIP("only root can give a folder to another user");

    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    // Only "both" lengthens the temporary folder's path; with "runtime" it stays short, so our own
    // folder there can still hold the socket.
    const QString temp = deep == "both" ? deepFolder(scratch.path(), QStringLiteral("tmp"))
                                        : scratch.filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(temp));
    const QString runtimeFolder = deep.isEmpty() ? scratch.filePath(QStringLiteral("runtime"))
                                                 : deepFolder(scratch.path(), QStringLiteral("runtime"));
    // Only the parent is made here, because make must create the last folder itself, with the
    // row's mode and owner, or leave it absent.
    QVERIFY(QDir().mkpath(QFileInfo(runtimeFolder).path()));
    // Must match the name that placeForUser builds: for user id 1000 it ends in "/telvora-1000".
    const QString ownFolder = temp + QStringLiteral("/telvora-%1").arg(geteuid());
    QVERIFY(runtime == "unset" || make(runtime, runtimeFolder, scratch.path()));
    QVERIFY(make(own, ownFolder, scratch.path()));

    // Both are declared before the variables change and after scratch, so the old values are back
    // before the scratch folder is deleted.
    const Environment restoreRuntime("XDG_RUNTIME_DIR");
    const Environment restoreTemp("TMPDIR");
    if (runtime == "unset")
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeFolder));
    // Set only now, since QTemporaryDir takes its own location from the temporary folder too.
    qputenv("TMPDIR", QFile::encodeName(temp));

    const SingleInstance::Place place = SingleInstance::placeForUser();
    // A refusal gives no socket path and a problem that names the folder at fault; a usable place
    // has a path and no problem.
    if (expected == "refused") {
        QVERIFY2(place.socketPath.isEmpty(), qPrintable(place.socketPath));
        QVERIFY2(place.problem.contains(ownFolder), qPrintable(place.problem));
        return;
    }
    QVERIFY2(place.problem.isEmpty(), qPrintable(place.problem));
    // The last resort is the system's own temporary folder, the same for every start of the user.
    const QString folder = expected == "runtime" ? runtimeFolder
                           : expected == "own"   ? ownFolder
                                                 : QStringLiteral("/tmp/telvora-%1").arg(geteuid());
    QCOMPARE(place.socketPath, folder + QStringLiteral("/telvora.instance"));
    // Checked for a folder that placeForUser had to create as well as for one found in place: a
    // real folder, not a link, owned by us and closed to others. The mask drops the file type bits
    // from the mode.
    struct stat info = {};
    QCOMPARE(lstat(QFile::encodeName(folder).constData(), &info), 0);
    QVERIFY(S_ISDIR(info.st_mode));
    QCOMPARE(info.st_uid, geteuid());
    QCOMPARE(info.st_mode & 0777, 0700u);
}

void SingleInstanceTest::claim_data()
{
    QTest::addColumn<QString>("atSocket"); // what stands at the socket path beforehand
    QTest::addColumn<int>("expected");
    const int first = int(SingleInstance::Claim::First);
    const int refused = int(SingleInstance::Claim::Refused);
    QTest::newRow("nothing") << "nothing" << first;
    QTest::newRow("a stale socket of ours") << "stale socket" << first;
    // Only a socket of ours is ever removed: whatever else stands there is someone's and stays.
    QTest::newRow("a regular file") << "file" << refused;
    QTest::newRow("a FIFO") << "fifo" << refused;
    QTest::newRow("a folder") << "folder" << refused;
    // The socket behind the link is ours and stale, and would be replaced if it stood at the path
    // itself; the link alone makes the claim fail.
    QTest::newRow("a link to a stale socket") << "link" << refused;
    QTest::newRow("a stale socket of another user") << "foreign socket" << refused;
    QTest::newRow("no place at all") << "no place" << refused;
    QTest::newRow("path too long") << "too long" << refused;
    // Differs from the row above in that there is something to lose: the file must still be there
    // with its content.
    QTest::newRow("path too long, a file there") << "too long, file" << refused;
    // The path is short and free, but its parent folder does not exist, so no socket can be
    // created there.
    QTest::newRow("listen failed for another reason") << "folder gone" << refused;
}

void SingleInstanceTest::claim()
{
    QFETCH(QString, atSocket);
    QFETCH(int, expected);
    if (atSocket == "foreign socket" && geteuid() != 0)
        QSKIP("only root can give a socket to another user");
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    QString socketPath = runtime.filePath(QStringLiteral("telvora.instance"));
    const QByteArray fileContent = "someone's data\n";
    if (atSocket == "stale socket" || atSocket == "foreign socket") {
        QVERIFY(makeStaleSocket(socketPath));
        if (atSocket == "foreign socket")
            QCOMPARE(chown(QFile::encodeName(socketPath).constData(), Nobody, Nobody), 0);
    } else if (atSocket == "file") {
        QFile file(socketPath);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(fileContent) == fileContent.size());
    } else if (atSocket == "fifo") {
        QCOMPARE(mkfifo(QFile::encodeName(socketPath).constData(), 0600), 0);
    } else if (atSocket == "folder") {
        QVERIFY(QDir().mkdir(socketPath));
    } else if (atSocket == "link") {
        const QString target = runtime.filePath(QStringLiteral("elsewhere"));
        QVERIFY(makeStaleSocket(target));
        QVERIFY(QFile::link(target, socketPath));
    } else if (atSocket.startsWith("too long")) {
        // The last part is the socket's own name here, not a folder, so only its parents are
        // created below.
        socketPath = deepFolder(runtime.path(), QStringLiteral("telvora.instance"));
        QVERIFY(QDir().mkpath(QFileInfo(socketPath).path()));
        QFile file(socketPath);
        // For plain "too long" the first condition already holds, so the file is never opened and
        // the path stays empty.
        QVERIFY(atSocket == "too long" || (file.open(QIODevice::WriteOnly) && file.write(fileContent) > 0));
    } else if (atSocket == "folder gone") {
        socketPath = runtime.filePath(QStringLiteral("gone/telvora.instance"));
    }
    // Taken after the setup and before the claim, to show later that a refused claim left the path
    // as it was.
    const QString kindBefore = kindAt(socketPath);
    // Without a place, the instance gets a problem text and no path, the same shape as a refusal
    // from placeForUser.
    const SingleInstance::Place place =
        atSocket == "no place" ? SingleInstance::Place{{}, QStringLiteral("no folder of our own")}
                               : SingleInstance::Place{socketPath, {}};

    SingleInstance instance(place);
    QCOMPARE(int(instance.claim()), expected);
    if (expected == int(SingleInstance::Claim::First)) {
        // Being first must mean really listening: a second client has to get through while
        // instance is alive. After the stale socket row, this also shows that the dead socket was
        // replaced, since it would refuse the connection.
        QLocalSocket later;
        later.connectToServer(socketPath);
        QVERIFY2(later.waitForConnected(5000), qPrintable(later.errorString()));
        return;
    }
    // The error must name the path that could not be used or, where there is none, pass on the
    // reason given with the place.
    const QString named = atSocket == "no place" ? place.problem : socketPath;
    QVERIFY2(instance.errorText().contains(named), qPrintable(instance.errorText()));
    QCOMPARE(kindAt(socketPath), kindBefore);
    // The same kind would not reveal a file that was emptied or rewritten, so its content is
    // compared too; this covers both the short and the long path.
    if (kindBefore == "file") {
        QFile file(socketPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), fileContent);
    }
}

QTEST_MAIN(SingleInstanceTest)
#include "tst_singleinstance.moc"
