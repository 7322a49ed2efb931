#include "control/ActivityLog.h"
#include "control/ConnectionSettings.h"
#include "control/KormidValues.h"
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

// QSettings fixes its search paths at first use, so main() points XDG_CONFIG_HOME and XDG_CONFIG_DIRS
// at the "present" fixture before anything runs; xdgVariablesChooseTheStores must therefore stay the
// first test. The other cases move the paths with QSettings::setPath.
class KormidValuesTest : public QObject
{
    Q_OBJECT

private slots:
    void xdgVariablesChooseTheStores();
    void values_data();
    void values();
    void textForm_data();
    void textForm();
};

namespace {

QString dataDir()
{
    return qEnvironmentVariable("TELVORA_TEST_DATA") + QStringLiteral("/data/kormid/");
}

void useStores(const QString& root)
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, root + QStringLiteral("/user"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, root + QStringLiteral("/system"));
}

// Every file under root with a hash of its bytes, to show that reading wrote nothing.
QMap<QString, QByteArray> snapshot(const QString& root)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
        files.insert(path, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
    }
    return files;
}

QDateTime nineOFive()
{
    return QDateTime(QDate(2026, 3, 2), QTime(9, 5, 3));
}

} // namespace

void KormidValuesTest::xdgVariablesChooseTheStores()
{
    const KormidValues values = readKormidValues();
    QCOMPARE(values.organisation, QStringLiteral("Novák a syn"));
    QCOMPARE(values.licence, QStringLiteral("KL-2024-0042"));
    QCOMPARE(values.productVersion, QStringLiteral("5.1.3"));

    // The whole start-up read: the INI file and the stores together.
    const QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile ini(dir.filePath(QStringLiteral("telvora.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[CONNECTION]\nSERVER=hd.example:8080\n[TIMER]\nCONNECT=250\n");
    ini.close();
    const ConnectionSettings settings = loadConnectionSettings(ini.fileName());
    QCOMPARE(settings.serverHost, QStringLiteral("hd.example:8080"));
    QCOMPARE(settings.webPrefix, QStringLiteral("/helpdesk/"));
    QCOMPARE(settings.connectInterval, 250);
    QCOMPARE(settings.operatorsInterval, 10000);
    QCOMPARE(settings.organisation, values.organisation);
    QCOMPARE(settings.licence, values.licence);
    QCOMPARE(settings.productVersion, values.productVersion);

    const ConnectionSettings withoutIni = loadConnectionSettings(dir.filePath(QStringLiteral("missing.ini")));
    QCOMPARE(withoutIni.serverHost, QStringLiteral(TELVORA_DEFAULT_SERVER));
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
    QTest::newRow("typed values") << "typed" << QStringLiteral("Novák, s.r.o.") << "5"
                                  << "5.1, 5.2"
                                  << QStringList{ready, QStringLiteral("9:05:03: Novák, s.r.o. (5)"),
                                                 QStringLiteral("9:05:03: Kormid 5.1, 5.2")};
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
        root = scratch.path();
    } else if (stores == QLatin1String("unreadable")) {
        // Tests may run as root, for whom no file mode bars reading; a folder in the file's place does.
        root = scratch.path();
        QVERIFY(QDir(root).mkpath(QStringLiteral("user/Qarvel/KormidLicence.conf")));
        QVERIFY(QDir(root).mkpath(QStringLiteral("system/Qarvel/Kormid.conf")));
    }
    useStores(root);
    const auto before = snapshot(root);

    const KormidValues values = readKormidValues();
    QTEST(values.organisation, "organisation");
    QTEST(values.licence, "licence");
    QTEST(values.productVersion, "productVersion");
    QCOMPARE(snapshot(root), before);

    ConnectionSettings settings;
    settings.organisation = values.organisation;
    settings.licence = values.licence;
    settings.productVersion = values.productVersion;
    RecordingPresentation presentation;
    ActivityLog log(
        presentation, [] { return nineOFive(); }, QLocale(QLocale::Czech, QLocale::Czechia));
    writeStartupLines(log, settings);
    QTEST(presentation.log, "lines");
}

void KormidValuesTest::textForm_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("string") << QVariant(QStringLiteral("Novák")) << QStringLiteral("Novák");
    QTest::newRow("integer") << QVariant(42) << "42";
    QTest::newRow("unsigned") << QVariant(4294967295u) << "4294967295";
    QTest::newRow("bytes") << QVariant(QByteArray("5.1")) << "5.1";
    QTest::newRow("list") << QVariant(QStringList{"Novák", "s.r.o."}) << QStringLiteral("Novák, s.r.o.");
    QTest::newRow("list of one") << QVariant(QStringList{"a"}) << "a";
    QTest::newRow("variant list") << QVariant(QVariantList{1, 2}) << "1, 2";
    QTest::newRow("no value") << QVariant() << "";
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
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dataDir() + QStringLiteral("present/user")));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(dataDir() + QStringLiteral("present/system")));
    QCoreApplication app(argc, argv);
    KormidValuesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_kormidvalues.moc"
