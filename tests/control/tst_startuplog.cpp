/*
 * Runs each [CONNECTION] section of the data table through the start-up log and compares the lines
 * that come out. A row gives the section's text and the lines expected. The test writes an INI
 * file into a fresh temporary folder, next to the certificate files the rows refer to, and loads
 * it. It then lets writeStartupLines and writeSettingsProblems write to an ActivityLog with a
 * fixed clock. The recording presentation keeps the lines, and the first three are skipped before
 * comparing.
 */
#include "control/ActivityLog.h"
#include "control/ConnectionSettings.h"
#include "control/IniFile.h"
#include "control/KormidValues.h"
#include "control/MessageCatalogue.h"
#include "control/RegularFile.h"
#include "control/StartupLog.h"
#include "RecordingPresentation.h"
#include "TestCertificates.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace MC = MessageCatalogue;

namespace {

// The hour has one digit on purpose: the expected lines begin "9:05:03", without a leading zero.
QDateTime nineOFive()
{
    return QDateTime(QDate(2024, 3, 1), QTime(9, 5, 3));
}

// Must stay in step with nineOFive() and the Czech locale given to the log, because every expected
// line starts with it.
const QString At = QStringLiteral("9:05:03");
// 44 Base64 characters with one "=" decode to 32 bytes, the size of a SHA-256 digest, so rows
// using it get no LogPinInvalid line.
const QByteArray Pin = "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=";

} // namespace

// What the log says about the connection settings after its three opening lines.
class StartupLogTest : public QObject
{
    Q_OBJECT

    TestCertificates m_certificates;

private slots:
    // Qt Test runs this once before the data rows, and a failure here stops them all from running.
    void initTestCase() { QVERIFY2(m_certificates.make(), "the test certificates could not be made"); }

    void settingsProblems_data()
    {
        QTest::addColumn<QByteArray>("connection"); // the [CONNECTION] section's lines
        QTest::addColumn<QStringList>("lines");     // after the opening three; %1: the INI file's folder

        QTest::newRow("plain host") << QByteArray("SERVER=hd.example\n") << QStringList();
        QTest::newRow("https with its authority beside")
            << QByteArray("SERVER=https://hd.example\nCA_FILE=ca.pem\n") << QStringList();
        // The two Server texts need ": " between time and message, while the Log texts below
        // follow the time directly.
        QTest::newRow("other scheme")
            << QByteArray("SERVER=ftp://hd.example\n") << QStringList{At + ": " + MC::ServerBadScheme};
        QTest::newRow("path") << QByteArray("SERVER=https://hd.example/helpdesk\n")
                              << QStringList{At + ": " + MC::ServerHasPath};
        // A relative CA_FILE is looked up in the INI file's folder, so the logged path is the full
        // one.
        QTest::newRow("missing CA_FILE") << QByteArray("SERVER=https://hd.example\nCA_FILE=none.pem\n")
                                         << QStringList{At + MC::LogCaFileUnreadable + "%1/none.pem"};
        QTest::newRow("empty CA_FILE") << QByteArray("SERVER=https://hd.example\nCA_FILE=empty.pem\n")
                                       << QStringList{At + MC::LogCaFileEmpty + "%1/empty.pem"};
        QTest::newRow("bad pin") << QByteArray("SERVER=https://hd.example\nPIN_SHA256=xyz\n")
                                 << QStringList{At + MC::LogPinInvalid + "xyz"};
        // CA_FILE is read as the settings files are: opening a FIFO would wait for a writer for ever,
        // /dev/zero never ends, and a huge file would hold the window up.
        QTest::newRow("CA_FILE a FIFO") << QByteArray("SERVER=https://hd.example\nCA_FILE=fifo.pem\n")
                                        << QStringList{At + MC::LogFileNotRegular.arg("%1/fifo.pem")};
        QTest::newRow("CA_FILE a link to /dev/zero")
            << QByteArray("SERVER=https://hd.example\nCA_FILE=zero.pem\n")
            << QStringList{At + MC::LogFileNotRegular.arg("%1/zero.pem")};
        // The two-argument arg() fills both places in one pass. Chained calls would put the size
        // into the "%1" that stands for the folder.
        QTest::newRow("CA_FILE too large")
            << QByteArray("SERVER=https://hd.example\nCA_FILE=large.pem\n")
            << QStringList{At + MC::LogFileTooLarge.arg("%1/large.pem", QString::number(SettingsFileLimit))};
        // Without TLS neither has any use, which the administrator should learn.
        QTest::newRow("CA_FILE with a plain host")
            << QByteArray("SERVER=hd.example\nCA_FILE=ca.pem\n")
            << QStringList{At + MC::LogTlsSettingsUnused.arg("CA_FILE")};
        QTest::newRow("pin with http://") << QByteArray("SERVER=http://hd.example\nPIN_SHA256=" + Pin + "\n")
                                          << QStringList{At + MC::LogTlsSettingsUnused.arg("PIN_SHA256")};
        QTest::newRow("both with http://")
            << QByteArray("SERVER=http://hd.example:8080\nCA_FILE=ca.pem\nPIN_SHA256=" + Pin + "\n")
            << QStringList{At + MC::LogTlsSettingsUnused.arg("CA_FILE a PIN_SHA256")};
    }

    // Every row gets all the certificate files, whichever one its section names.
    void settingsProblems()
    {
        QFETCH(QByteArray, connection);
        QFETCH(QStringList, lines);
        const QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile ini(dir.filePath(QStringLiteral("telvora.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[CONNECTION]\n" + connection);
        ini.close();
        QFile empty(dir.filePath(QStringLiteral("empty.pem")));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        QVERIFY(QFile::copy(m_certificates.authorityFile(), dir.filePath(QStringLiteral("ca.pem"))));
        // Nobody ever writes to the FIFO, so opening it to read would wait for ever.
        QCOMPARE(mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo.pem"))).constData(), 0600), 0);
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), dir.filePath(QStringLiteral("zero.pem"))));
        QFile large(dir.filePath(QStringLiteral("large.pem")));
        // One byte over the limit is the smallest size that must be refused.
        QVERIFY(large.open(QIODevice::WriteOnly) && large.resize(SettingsFileLimit + 1));
        large.close();

        const ConnectionSettings settings = loadConnectionSettings(ini.fileName());
        RecordingPresentation presentation;
        ActivityLog log(
            presentation, [] { return nineOFive(); }, QLocale(QLocale::Czech, QLocale::Czechia));
        // This call must come first: it writes the three opening lines that mid(3) drops below.
        writeStartupLines(log, settings);
        writeSettingsProblems(log, settings);

        // The folder's name is known only at run time, so the rows carry "%1" until here.
        for (QString& line : lines)
            line.replace(QStringLiteral("%1"), dir.path());
        QCOMPARE(presentation.log.mid(3), lines);
    }
};

QTEST_GUILESS_MAIN(StartupLogTest)
#include "tst_startuplog.moc"
