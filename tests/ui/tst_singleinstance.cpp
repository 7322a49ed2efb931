#include "ui/SingleInstance.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t Nobody = 65534;

// Makes what the row names at path: a folder of ours closed to others ("private"), one open to them
// ("open"), one of another user ("foreign"), a link to a private folder ("link"), a file ("file"), or
// nothing ("absent").
bool make(const QString& kind, const QString& path, const QString& scratch)
{
    const QByteArray name = QFile::encodeName(path);
    if (kind == "absent")
        return true;
    if (kind == "file") {
        QFile file(path);
        return file.open(QIODevice::WriteOnly);
    }
    if (kind == "link") {
        const QString target = scratch + QStringLiteral("/link-target");
        return mkdir(QFile::encodeName(target).constData(), 0700) == 0 &&
               symlink(QFile::encodeName(target).constData(), name.constData()) == 0;
    }
    if (mkdir(name.constData(), 0700) != 0)
        return false;
    if (kind == "open")
        return chmod(name.constData(), 0755) == 0;
    if (kind == "foreign")
        return chown(name.constData(), Nobody, Nobody) == 0;
    return kind == "private";
}

class Environment
{
public:
    explicit Environment(const char* name)
        : m_name(name), m_set(qEnvironmentVariableIsSet(name)), m_value(qgetenv(name))
    {}
    ~Environment()
    {
        if (m_set)
            qputenv(m_name, m_value);
        else
            qunsetenv(m_name);
    }

private:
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
    QTest::addColumn<QString>("expected"); // "runtime", "own" or "refused"

    QTest::newRow("runtime folder") << "private"
                                    << "absent"
                                    << "runtime";
    QTest::newRow("no runtime folder: our own is made") << "unset"
                                                        << "absent"
                                                        << "own";
    QTest::newRow("no runtime folder: our own is used") << "unset"
                                                        << "private"
                                                        << "own";
    QTest::newRow("runtime folder of another user") << "foreign"
                                                    << "absent"
                                                    << "own";
    QTest::newRow("runtime folder open to others") << "open"
                                                   << "absent"
                                                   << "own";
    QTest::newRow("runtime folder through a link") << "link"
                                                   << "absent"
                                                   << "own";
    QTest::newRow("runtime folder missing") << "absent"
                                            << "absent"
                                            << "own";
    QTest::newRow("own folder of another user") << "unset"
                                                << "foreign"
                                                << "refused";
    QTest::newRow("own folder open to others") << "unset"
                                               << "open"
                                               << "refused";
    QTest::newRow("own folder through a link") << "unset"
                                               << "link"
                                               << "refused";
    QTest::newRow("own folder is a file") << "foreign"
                                          << "file"
                                          << "refused";
}

void SingleInstanceTest::placeForUser()
{
    QFETCH(QString, runtime);
    QFETCH(QString, own);
    QFETCH(QString, expected);
    if ((runtime == "foreign" || own == "foreign") && geteuid() != 0)
        QSKIP("only root can give a folder to another user");

    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString temp = scratch.filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkdir(temp));
    const QString runtimeFolder = scratch.filePath(QStringLiteral("runtime"));
    const QString ownFolder = temp + QStringLiteral("/telvora-%1").arg(geteuid());
    QVERIFY(runtime == "unset" || make(runtime, runtimeFolder, scratch.path()));
    QVERIFY(make(own, ownFolder, scratch.path()));

    const Environment restoreRuntime("XDG_RUNTIME_DIR");
    const Environment restoreTemp("TMPDIR");
    if (runtime == "unset")
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeFolder));
    qputenv("TMPDIR", QFile::encodeName(temp));

    const SingleInstance::Place place = SingleInstance::placeForUser();
    if (expected == "refused") {
        QVERIFY2(place.socketPath.isEmpty(), qPrintable(place.socketPath));
        QVERIFY2(place.problem.contains(ownFolder), qPrintable(place.problem));
        return;
    }
    QVERIFY2(place.problem.isEmpty(), qPrintable(place.problem));
    const QString folder = expected == "runtime" ? runtimeFolder : ownFolder;
    QCOMPARE(place.socketPath, folder + QStringLiteral("/telvora.instance"));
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
    QTest::newRow("nothing") << "nothing" << int(SingleInstance::Claim::First);
    QTest::newRow("a file left behind") << "file" << int(SingleInstance::Claim::First);
    QTest::newRow("a folder") << "folder" << int(SingleInstance::Claim::Refused);
    QTest::newRow("no place at all") << "no place" << int(SingleInstance::Claim::Refused);
}

void SingleInstanceTest::claim()
{
    QFETCH(QString, atSocket);
    QFETCH(int, expected);
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    const QString socketPath = runtime.filePath(QStringLiteral("telvora.instance"));
    if (atSocket == "file") {
        QFile file(socketPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (atSocket == "folder") {
        QVERIFY(QDir().mkdir(socketPath));
    }
    const SingleInstance::Place place =
        atSocket == "no place" ? SingleInstance::Place{{}, QStringLiteral("no folder of our own")}
                               : SingleInstance::Place{socketPath, {}};

    SingleInstance instance(place);
    QCOMPARE(int(instance.claim()), expected);
    if (expected == int(SingleInstance::Claim::Refused)) {
        const QString named = atSocket == "no place" ? place.problem : socketPath;
        QVERIFY2(instance.errorText().contains(named), qPrintable(instance.errorText()));
    }
}

QTEST_MAIN(SingleInstanceTest)
#include "tst_singleinstance.moc"
