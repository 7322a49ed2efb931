/*
 * Checks that the Kormid values and the INI settings are read correctly from files on disk and
 * that the start-up lines report them, or name the file that was skipped. Most cases prepare a
 * root folder with "user" and "system" subfolders, point QSettings at it with useStores, read, and
 * compare the result with a data row. The values are then written through an ActivityLog with a
 * fixed clock into a recording presentation, whose lines are compared too. The QSettings paths are
 * state of the whole process, so a case that reads must first set its own root; only the first
 * test relies on the environment set in main().
 */
#include "control/ActivityLog.h"
#include "control/ConnectionSettings.h"
#include "control/KormidValues.h"
#include "control/RegularFile.h"
#include "control/StartupLog.h"
#include "RecordingPresentation.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// QSettings fixes its search paths at first use, so main() points XDG_CONFIG_HOME and XDG_CONFIG_DIRS
// at the "present" fixture before anything runs; xdgVariablesChooseTheStores must therefore stay the
// first test. The other cases move the paths with QSettings::setPath.
class KormidValuesTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots in the order they are declared here, which is what keeps this
    // one first. A slot ending in _data is no test of its own; it fills the table for the slot of
    // the same name.
    void xdgVariablesChooseTheStores();
    void values_data();
    void values();
    void unreadFiles_data();
    void unreadFiles();
    void textForm_data();
    void textForm();
};

namespace {

// The result ends in a slash, so callers append a fixture name directly, as in dataDir() +
// "present". main() has already refused an empty variable.
QString dataDir()
{
    return qEnvironmentVariable("TELVORA_TEST_DATA") + QStringLiteral("/data/kormid/");
}

// Takes effect for QSettings objects created afterwards and lasts until the next call, so it must
// come before the read under test. Under root, the files are then looked up as
// user/Qarvel/KormidLicence.conf and system/Qarvel/Kormid.conf.
void useStores(const QString& root)
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, root + QStringLiteral("/user"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, root + QStringLiteral("/system"));
}

// Every file under root with a hash of its bytes, to show that reading wrote nothing.
QMap<QString, QByteArray> snapshot(const QString& root)
{
    QMap<QString, QByteArray> files;
    // Folders and hidden entries are listed as well, so a new empty folder or a dot file left
    // behind by a read would also make two snapshots differ.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // A folder cannot be opened as a file, so it gets the hash of this marker text. The
        // "unreadable" row of values() has folders where files are expected.
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
        files.insert(path, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
    }
    // Two of these maps are equal only if both the paths and the hashes agree, so a single
    // comparison finds files added, removed or changed.
    return files;
}

// One digit for the hour and for the minute shows the padding: the expected lines start with
// "9:05:03", without a leading zero on the hour but with one on minutes and seconds.
QDateTime nineOFive()
{
    return QDateTime(QDate(2026, 3, 2), QTime(9, 5, 3));
}

} // namespace

void KormidValuesTest::xdgVariablesChooseTheStores()
{
    // There is no useStores call before this read; calling it would replace the paths taken from
    // the XDG variables, which are what is tested here.
    const KormidValues values = readKormidValues();
    QCOMPARE(values.organisation, QStringLiteral("Novák a syn"));
    QCOMPARE(values.licence, QStringLiteral("KL-2024-0042"));
    QCOMPARE(values.productVersion, QStringLiteral("5.1.3"));

    // The whole start-up read: the INI file and the stores together.
    const QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile ini(dir.filePath(QStringLiteral("telvora.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // Only the server and the connect interval are given. The web prefix "/helpdesk/" and the
    // operators interval of 10000 checked below must therefore come from the defaults.
    ini.write("[CONNECTION]\nSERVER=hd.example:8080\n[TIMER]\nCONNECT=250\n");
    // Closing writes out the buffered text; before that, a reader opening the file by name could
    // find it empty.
    ini.close();
    const ConnectionSettings settings = loadConnectionSettings(ini.fileName());
    QCOMPARE(settings.site.setting(), QStringLiteral("hd.example:8080"));
    QCOMPARE(settings.webPrefix, QStringLiteral("/helpdesk/"));
    QCOMPARE(settings.connectInterval, 250);
    QCOMPARE(settings.operatorsInterval, 10000);
    QCOMPARE(settings.organisation, values.organisation);
    QCOMPARE(settings.licence, values.licence);
    QCOMPARE(settings.productVersion, values.productVersion);

    // A missing INI file is no error: the server built in as TELVORA_DEFAULT_SERVER is used
    // instead.
    const ConnectionSettings withoutIni = loadConnectionSettings(dir.filePath(QStringLiteral("missing.ini")));
    QCOMPARE(withoutIni.site.setting(), QStringLiteral(TELVORA_DEFAULT_SERVER));
}

void KormidValuesTest::values_data()
{
    QTest::addColumn<QString>("stores"); // a fixture folder, or "missing" / "unreadable" made on the fly
    QTest::addColumn<QString>("organisation");
    QTest::addColumn<QString>("licence");
    QTest::addColumn<QString>("productVersion");
    QTest::addColumn<QStringList>("lines");

    const QString ready = QStringLiteral("9:05:03: Vzdálená podpora systému Kormid připravena...");
    QTest::newRow("present") << "present" << QStringLiteral("Novák a syn") << "KL-2024-0042"
                             << "5.1.3"
                             << QStringList{ready, QStringLiteral("9:05:03: Novák a syn (KL-2024-0042)"),
                                            QStringLiteral("9:05:03: Kormid 5.1.3")};
    // With nothing to read, the lines keep their fixed parts. "9:05:03:  ()" has two spaces, one
    // after the colon and one before the bracket, with the empty organisation between them.
    QTest::newRow("missing") << "missing"
                             << ""
                             << ""
                             << ""
                             << QStringList{ready, QStringLiteral("9:05:03:  ()"),
                                            QStringLiteral("9:05:03: Kormid ")};
    QTest::newRow("unreadable") << "unreadable"
                                << ""
                                << ""
                                << ""
                                << QStringList{ready, QStringLiteral("9:05:03:  ()"),
                                               QStringLiteral("9:05:03: Kormid ")};
    // Values that contain a comma must reach both the fields and the log lines whole, joined by a
    // comma and a space.
    QTest::newRow("typed values") << "typed" << QStringLiteral("Novák, s.r.o.") << "5"
                                  << "5.1, 5.2"
                                  << QStringList{ready, QStringLiteral("9:05:03: Novák, s.r.o. (5)"),
                                                 QStringLiteral("9:05:03: Kormid 5.1, 5.2")};
    // The expectations are the same as for "present": the stray lines must neither change a value
    // nor stop the read.
    QTest::newRow("stray lines") << "stray-line" << QStringLiteral("Novák a syn") << "KL-2024-0042"
                                 << "5.1.3"
                                 << QStringList{ready, QStringLiteral("9:05:03: Novák a syn (KL-2024-0042)"),
                                                QStringLiteral("9:05:03: Kormid 5.1.3")};
}

void KormidValuesTest::values()
{
    QFETCH(QString, stores);

    const QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    QString root = dataDir() + stores;
    if (stores == QLatin1String("missing")) {
        // The scratch folder is still empty, so neither the user nor the system store exists.
        root = scratch.path();
    } else if (stores == QLatin1String("unreadable")) {
        // Tests may run as root, for whom no file mode bars reading; a folder in the file's place does.
        root = scratch.path();
        // mkpath creates the last part as a folder too, so a folder now bears the name of the
        // settings file.
        QVERIFY(QDir(root).mkpath(QStringLiteral("user/Qarvel/KormidLicence.conf")));
        QVERIFY(QDir(root).mkpath(QStringLiteral("system/Qarvel/Kormid.conf")));
    }
    useStores(root);
    // Taken after the folders above are made and before the read, so that any difference found
    // later comes from reading. For the fixture rows this also guards the test data itself.
    const auto before = snapshot(root);

    const KormidValues values = readKormidValues();
    QTEST(values.organisation, "organisation");
    QTEST(values.licence, "licence");
    QTEST(values.productVersion, "productVersion");
    QCOMPARE(snapshot(root), before);

    // Only the three texts are copied, so notices about skipped files play no part here;
    // unreadFiles covers those.
    ConnectionSettings settings;
    settings.organisation = values.organisation;
    settings.licence = values.licence;
    settings.productVersion = values.productVersion;
    RecordingPresentation presentation;
    // Clock and locale are both fixed, so the lines depend on neither the time nor the language of
    // the machine.
    ActivityLog log(
        presentation, [] { return nineOFive(); }, QLocale(QLocale::Czech, QLocale::Czechia));
    writeStartupLines(log, settings);
    QTEST(presentation.log, "lines");
}

void KormidValuesTest::unreadFiles_data()
{
    QTest::addColumn<QString>("file"); // relative to the scratch folder
    QTest::addColumn<QString>("kind"); // fifo, zero (a link to /dev/zero) or large
    QTest::addColumn<QStringList>("lines");

    const QString ready = QStringLiteral("9:05:03: Vzdálená podpora systému Kormid připravena...");
    const QString all = QStringLiteral("9:05:03: Novák a syn (KL-2024-0042)");
    // Organisation and licence number come from one file, so skipping it empties both parts of the
    // line.
    const QString noLicence = QStringLiteral("9:05:03:  ()");
    const QString version = QStringLiteral("9:05:03: Kormid 5.1.3");
    const QString noVersion = QStringLiteral("9:05:03: Kormid ");
    // %1 stands for the file's path in the scratch folder.
    const QString tooLarge = QStringLiteral("9:05:03: Soubor %1 je větší než 1048576 bajtů, nebyl načten.");
    // As in the text above, %1 is filled in by unreadFiles, and only in the last line of a row.
    // The notice must therefore stay last in each list.
    const QString notRegular = QStringLiteral("9:05:03: Soubor %1 není běžný soubor, nebyl načten.");

    const QString ini = QStringLiteral("telvora.ini");
    const QString licence = QStringLiteral("user/Qarvel/KormidLicence.conf");
    const QString installation = QStringLiteral("system/Qarvel/Kormid.conf");
    // Skipping the INI file must not affect the stores: the organisation and version lines are
    // still complete, and only the notice is added.
    QTest::newRow("INI file FIFO") << ini << "fifo" << QStringList{ready, all, version, notRegular};
    QTest::newRow("INI file link to /dev/zero")
        << ini << "zero" << QStringList{ready, all, version, notRegular};
    QTest::newRow("INI file too large") << ini << "large" << QStringList{ready, all, version, tooLarge};
    // Here only the licence line becomes empty; the version, read from the other store, stays.
    QTest::newRow("licence FIFO") << licence << "fifo" << QStringList{ready, noLicence, version, notRegular};
    QTest::newRow("licence link to /dev/zero")
        << licence << "zero" << QStringList{ready, noLicence, version, notRegular};
    QTest::newRow("licence too large")
        << licence << "large" << QStringList{ready, noLicence, version, tooLarge};
    QTest::newRow("installation FIFO")
        << installation << "fifo" << QStringList{ready, all, noVersion, notRegular};
    QTest::newRow("installation too large")
        << installation << "large" << QStringList{ready, all, noVersion, tooLarge};
}

void KormidValuesTest::unreadFiles()
{
    QFETCH(QString, file);
    QFETCH(QString, kind);
    QFETCH(QStringList, lines);

    const QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QDir root(scratch.path());
    const QDir present(dataDir() + QStringLiteral("present"));
    // Both stores start as good copies, and then the one file named by the row is replaced.
    // Whatever else is missing from the log is thus caused by that file.
    for (const QString& store :
         {QStringLiteral("user/Qarvel/KormidLicence.conf"), QStringLiteral("system/Qarvel/Kormid.conf")}) {
        QVERIFY(root.mkpath(QFileInfo(store).path()));
        QVERIFY(QFile::copy(present.filePath(store), root.filePath(store)));
    }
    const QString path = root.filePath(file);
    // mkfifo and link both fail if the path exists, so the copy has to go first. For the INI rows
    // there is nothing to remove, and the result is ignored.
    QFile::remove(path);
    if (kind == QLatin1String("fifo")) {
        // Nobody ever writes to it, so opening it for reading would wait for ever.
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("zero")) {
        // The link is an existing, readable path, but reading its target would never reach an end.
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else {
        QFile large(path);
        QVERIFY(large.open(QIODevice::WriteOnly));
        // The file begins with a valid entry, so in the installation row a reader that took just
        // the start would report 5.1.3 where an empty version is expected.
        QVERIFY(large.write("[General]\nVerze=5.1.3\n") > 0);
        // One byte over the limit is the smallest size that must be refused. The file is closed at
        // the end of this block, before it is read.
        QVERIFY(large.resize(SettingsFileLimit + 1));
    }
    useStores(scratch.path());

    const ConnectionSettings settings = loadConnectionSettings(root.filePath(QStringLiteral("telvora.ini")));
    // Exactly one file counts as skipped. In the store rows telvora.ini does not exist, so a
    // missing file must not be counted. A mismatch ends the test here, before front() is called on
    // an empty list.
    QCOMPARE(settings.skippedFiles.size(), 1);
    QCOMPARE(settings.skippedFiles.front().path, path);

    RecordingPresentation presentation;
    ActivityLog log(
        presentation, [] { return nineOFive(); }, QLocale(QLocale::Czech, QLocale::Czechia));
    writeStartupLines(log, settings);
    lines.last() = lines.last().arg(path);
    QCOMPARE(presentation.log, lines);
}

void KormidValuesTest::textForm_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("string") << QVariant(QStringLiteral("Novák")) << QStringLiteral("Novák");
    QTest::newRow("integer") << QVariant(42) << "42";
    // This is the largest 32-bit unsigned number; taken as a signed int it would come out as -1.
    QTest::newRow("unsigned") << QVariant(4294967295u) << "4294967295";
    QTest::newRow("bytes") << QVariant(QByteArray("5.1")) << "5.1";
    QTest::newRow("list") << QVariant(QStringList{"Novák", "s.r.o."}) << QStringLiteral("Novák, s.r.o.");
    // A list of one gives its element alone, with no separator.
    QTest::newRow("list of one") << QVariant(QStringList{"a"}) << "a";
    QTest::newRow("variant list") << QVariant(QVariantList{1, 2}) << "1, 2";
    QTest::newRow("no value") << QVariant() << "";
    // A QSize has no conversion to a string, and the result must be empty, just as for an invalid
    // QVariant.
    QTest::newRow("no text form") << QVariant(QSize(1, 2)) << "";
}

void KormidValuesTest::textForm()
{
    QFETCH(QVariant, value);
    QTEST(kormidText(value), "text");
}

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("TELVORA_TEST_DATA")) {
        qCritical("TELVORA_TEST_DATA must name tests/control (CTest sets it)");
        return 1;
    }
    // Both variables must be set before the first use of QSettings. They name the folders above
    // "Qarvel", not the settings files themselves.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dataDir() + QStringLiteral("present/user")));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(dataDir() + QStringLiteral("present/system")));
    QCoreApplication app(argc, argv);
    KormidValuesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_kormidvalues.moc"
