#include "control/ConnectionSettings.h"
#include "control/IniFile.h"
#include "control/KormidValues.h"
#include "control/RegularFile.h"
#include "Utf16Bytes.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

#include <sys/stat.h>

Q_DECLARE_METATYPE(FileBytes::Status)

class IniFileTest : public QObject
{
    Q_OBJECT

private slots:
    void interpretation_data();
    void interpretation();
    void unusualFiles_data();
    void unusualFiles();
    void integers_data();
    void integers();
    void stopServer_data();
    void stopServer();
    void iniPath_data();
    void iniPath();
};

namespace {

const QString DefaultHost = QStringLiteral("built-in.invalid");

// Bytes that are no text at all: every byte value, NULs and a fixed pseudo-random tail.
QByteArray binaryJunk()
{
    QByteArray bytes("\x7F"
                     "ELF\x02\x01\x01\0\0\0",
                     10);
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    QRandomGenerator random(1250);
    for (int i = 0; i < 64 * 1024; ++i)
        bytes.append(char(random.bounded(256)));
    return bytes;
}

// A settings file of exactly size bytes whose CONNECTION section names the server "hd".
QByteArray paddedIni(qint64 size)
{
    QByteArray bytes("[CONNECTION]\nSERVER=hd\n");
    const QByteArray comment(";" + QByteArray(62, 'x') + "\n");
    while (bytes.size() + comment.size() <= size)
        bytes.append(comment);
    bytes.append(QByteArray(size - bytes.size(), ' '));
    return bytes;
}

} // namespace

void IniFileTest::interpretation_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("operatorsInterval");
    QTest::addColumn<int>("connectInterval");

    const QString helpdesk = QStringLiteral("/helpdesk/");
    QTest::newRow("only WEB_PREFIX") << true << QByteArray("[CONNECTION]\nWEB_PREFIX=/hd/\n") << "localhost"
                                     << "/hd/" << 10000 << 1000;
    QTest::newRow("no CONNECTION") << true << QByteArray("[TIMER]\nCONNECT=200\n") << DefaultHost << helpdesk
                                   << 10000 << 200;
    QTest::newRow("CONNECTION without keys") << true << QByteArray("[CONNECTION]\n; none\n[TIMER]\nX=1\n")
                                             << DefaultHost << helpdesk << 10000 << 1000;
    QTest::newRow("empty WEB_PREFIX")
        << true << QByteArray("[CONNECTION]\nSERVER=hd.example\nWEB_PREFIX=\n") << "hd.example"
        << "" << 10000 << 1000;
    QTest::newRow("WEB_PREFIX without '='") << true << QByteArray("[CONNECTION]\nWEB_PREFIX\n") << "localhost"
                                            << "" << 10000 << 1000;
    QTest::newRow("CONNECT=500") << true << QByteArray("[TIMER]\nCONNECT=500\n") << DefaultHost << helpdesk
                                 << 10000 << 500;
    QTest::newRow("OPERATORS=0") << true << QByteArray("[TIMER]\nOPERATORS=0\n") << DefaultHost << helpdesk
                                 << 0 << 1000;
    QTest::newRow("CONNECT=abc") << true << QByteArray("[TIMER]\nCONNECT=abc\n") << DefaultHost << helpdesk
                                 << 10000 << 0;
    QTest::newRow("CONNECT empty") << true << QByteArray("[TIMER]\nCONNECT=\n") << DefaultHost << helpdesk
                                   << 10000 << 0;
    QTest::newRow("names in any case")
        << true << QByteArray("[connection]\nServer=hd.example\nweb_Prefix=/x/\n[Timer]\nconnect=300\n")
        << "hd.example"
        << "/x/" << 10000 << 300;
    QTest::newRow("first occurrence wins")
        << true
        << QByteArray("[CONNECTION]\nSERVER=first\nserver=second\n[TIMER]\nCONNECT=100\nCONNECT=200\n"
                      "[connection]\nWEB_PREFIX=/late/\n")
        << "first" << helpdesk << 10000 << 100;
    QTest::newRow("blanks trimmed")
        << true << QByteArray("  [ CONNECTION ]  \n  SERVER  =  hd.example  \n\tWEB_PREFIX\t=\t/w/\t\n")
        << "hd.example"
        << "/w/" << 10000 << 1000;
    QTest::newRow("quotes stripped once")
        << true
        << QByteArray("[CONNECTION]\nSERVER=\"hd.example\"\nWEB_PREFIX=' /q/ '\n[TIMER]\nCONNECT=\"250\"\n")
        << "hd.example"
        << " /q/ " << 10000 << 250;
    QTest::newRow("inner and unmatched quotes kept")
        << true << QByteArray("[CONNECTION]\nSERVER=\"\"hd\"\"\nWEB_PREFIX=\"/x/'\n") << "\"hd\""
        << "\"/x/'" << 10000 << 1000;
    QTest::newRow("comments") << true
                              << QByteArray(";[CONNECTION]\nSERVER=before\n[CONNECTION]\n;SERVER=no\n  ; "
                                            "WEB_PREFIX=/no/\nSERVER=hd\n[TIMER]\nCONNECT=7 ; no comment\n")
                              << "hd" << helpdesk << 10000 << 0;
    QTest::newRow("hex") << true << QByteArray("[TIMER]\nCONNECT=$1F4\nOPERATORS=0x1f4\n") << DefaultHost
                         << helpdesk << 500 << 500;
    QTest::newRow("negative") << true << QByteArray("[TIMER]\nCONNECT=-1\nOPERATORS=-250\n") << DefaultHost
                              << helpdesk << -250 << -1;
    QTest::newRow("CR LF") << true
                           << QByteArray("[CONNECTION]\r\nSERVER=hd\r\nWEB_PREFIX=/crlf/\r\n[TIMER]\r\n"
                                         "CONNECT=500\r\n")
                           << "hd"
                           << "/crlf/" << 10000 << 500;
    QTest::newRow("UTF-8 byte-order mark")
        << true << QByteArray("\xEF\xBB\xBF[CONNECTION]\nWEB_PREFIX=/pomoc-\xC5\x99/\n") << "localhost"
        << QStringLiteral("/pomoc-ř/") << 10000 << 1000;
    const QString czech =
        QStringLiteral("[CONNECTION]\r\nSERVER=hd\r\nWEB_PREFIX=/pomoc-řč€/\r\n[TIMER]\r\nCONNECT=$1F4\r\n");
    QTest::newRow("UTF-16 LE byte-order mark") << true << utf16WithByteOrderMark(czech, true) << "hd"
                                               << QStringLiteral("/pomoc-řč€/") << 10000 << 500;
    QTest::newRow("UTF-16 BE byte-order mark") << true << utf16WithByteOrderMark(czech, false) << "hd"
                                               << QStringLiteral("/pomoc-řč€/") << 10000 << 500;
    QTest::newRow("UTF-16 with an odd last byte") << true << utf16WithByteOrderMark(czech, true) + "S"
                                                  << "hd" << QStringLiteral("/pomoc-řč€/") << 10000 << 500;
    QTest::newRow("windows-1250") << true << QByteArray("[CONNECTION]\nWEB_PREFIX=/pomoc-\xF8\xE8/\n")
                                  << "localhost" << QStringLiteral("/pomoc-řč/") << 10000 << 1000;
    QTest::newRow("empty file") << true << QByteArray() << DefaultHost << helpdesk << 10000 << 1000;
    QTest::newRow("missing file") << false << QByteArray() << DefaultHost << helpdesk << 10000 << 1000;
    QTest::newRow("not text") << true << binaryJunk() << DefaultHost << helpdesk << 10000 << 1000;
}

void IniFileTest::interpretation()
{
    QFETCH(bool, fileExists);
    QFETCH(QByteArray, content);

    const QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("telvora.ini"));
    if (fileExists) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    }

    const KormidValues kormid{QStringLiteral("Org"), QStringLiteral("Lic"), QStringLiteral("5.1"), {}};
    const ConnectionSettings settings = connectionSettingsFrom(IniFile::load(path), kormid, DefaultHost);
    QTEST(settings.site.setting(), "host");
    QTEST(settings.webPrefix, "prefix");
    QTEST(settings.operatorsInterval, "operatorsInterval");
    QTEST(settings.connectInterval, "connectInterval");
    QCOMPARE(settings.organisation, kormid.organisation);
    QCOMPARE(settings.licence, kormid.licence);
    QCOMPARE(settings.productVersion, kormid.productVersion);
}

void IniFileTest::unusualFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<FileBytes::Status>("status");
    QTest::addColumn<QString>("host");

    QTest::newRow("FIFO") << "fifo" << FileBytes::Status::NotRegular << DefaultHost;
    QTest::newRow("link to /dev/zero") << "zero" << FileBytes::Status::NotRegular << DefaultHost;
    QTest::newRow("folder") << "folder" << FileBytes::Status::Missing << DefaultHost;
    QTest::newRow("at the bound") << "at bound" << FileBytes::Status::Read << "hd";
    QTest::newRow("one byte over") << "over bound" << FileBytes::Status::TooLarge << DefaultHost;
    QTest::newRow("link to a file at the bound") << "link" << FileBytes::Status::Read << "hd";
}

void IniFileTest::unusualFiles()
{
    QFETCH(QString, kind);

    const QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("telvora.ini"));
    const auto write = [](const QString& name, const QByteArray& bytes) {
        QFile file(name);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    if (kind == QLatin1String("fifo")) {
        // Opening a FIFO for reading blocks until a writer comes: nobody ever writes to this one.
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("zero")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("telvora.ini")));
    } else if (kind == QLatin1String("at bound")) {
        QVERIFY(write(path, paddedIni(SettingsFileLimit)));
    } else if (kind == QLatin1String("over bound")) {
        QVERIFY(write(path, paddedIni(SettingsFileLimit + 1)));
    } else if (kind == QLatin1String("link")) {
        QVERIFY(write(dir.filePath(QStringLiteral("real.ini")), paddedIni(SettingsFileLimit)));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("real.ini")), path));
    }

    const FileBytes read = readRegularFile(path, SettingsFileLimit);
    QTEST(read.status, "status");
    QCOMPARE(read.bytes.size(), read.status == FileBytes::Status::Read ? SettingsFileLimit : 0);
    QTEST(checkRegularFile(path, SettingsFileLimit), "status");
    const KormidValues kormid;
    QTEST(connectionSettingsFrom(IniFile::load(path), kormid, DefaultHost).site.setting(), "host");
}

void IniFileTest::integers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");

    QTest::newRow("decimal") << "500" << 500;
    QTest::newRow("leading zeros") << "007" << 7;
    QTest::newRow("plus") << "+250" << 250;
    QTest::newRow("minus") << "-1" << -1;
    QTest::newRow("blanks around") << " 42\t" << 42;
    QTest::newRow("dollar hex") << "$1f4" << 500;
    QTest::newRow("0x hex") << "0x1F4" << 500;
    QTest::newRow("0X hex") << "0X1f4" << 500;
    QTest::newRow("largest") << "$7FFFFFFF" << std::numeric_limits<int>::max();
    QTest::newRow("smallest") << "-2147483648" << std::numeric_limits<int>::min();
    QTest::newRow("decimal overflow") << "2147483648" << 0;
    QTest::newRow("hex overflow") << "$100000000" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("word") << "abc" << 0;
    QTest::newRow("trailing letters") << "12abc" << 0;
    QTest::newRow("blank inside") << "1 2" << 0;
    QTest::newRow("sign alone") << "-" << 0;
    QTest::newRow("dollar alone") << "$" << 0;
    QTest::newRow("0x alone") << "0x" << 0;
    QTest::newRow("sign after dollar") << "$-1F" << 0;
    QTest::newRow("sign before dollar") << "-$1F" << 0;
    QTest::newRow("blank after sign") << "- 5" << 0;
    QTest::newRow("not a hex digit") << "0x1g" << 0;
    QTest::newRow("decimal with hex digits") << "1f4" << 0;
    QTest::newRow("non-ASCII digits") << QStringLiteral("٣٤") << 0;
    QTest::newRow("fraction") << "1.5" << 0;
}

void IniFileTest::integers()
{
    QFETCH(QString, text);
    QTEST(iniInteger(text), "value");
}

void IniFileTest::stopServer_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("stopServer");
    QTest::newRow("absent") << QByteArray("[CONNECTION]\nSERVER=hd\n") << false;
    QTest::newRow("on") << QByteArray("[SUPPORT]\nSTOP_SERVER=1\n") << true;
    QTest::newRow("off") << QByteArray("[SUPPORT]\nSTOP_SERVER=0\n") << false;
    QTest::newRow("key names ignore case") << QByteArray("[support]\nstop_server=1\n") << true;
    QTest::newRow("any other integer") << QByteArray("[SUPPORT]\nSTOP_SERVER=$2\n") << true;
    QTest::newRow("not an integer reads as 0") << QByteArray("[SUPPORT]\nSTOP_SERVER=yes\n") << false;
    QTest::newRow("in another section") << QByteArray("[CONNECTION]\nSTOP_SERVER=1\n") << false;
}

void IniFileTest::stopServer()
{
    QFETCH(QByteArray, content);
    const QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("telvora.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
    file.close();
    QTEST(connectionSettingsFrom(IniFile::load(path), KormidValues{}, DefaultHost).stopServer, "stopServer");
}

void IniFileTest::iniPath_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("ini");

    QTest::newRow("no extension") << "/opt/telvora/telvora"
                                  << "/opt/telvora/telvora.ini";
    QTest::newRow("extension") << "/opt/telvora/telvora.exe"
                               << "/opt/telvora/telvora.ini";
    QTest::newRow("last extension only") << "/opt/telvora/telvora.1.2"
                                         << "/opt/telvora/telvora.1.ini";
    QTest::newRow("dots in folders") << "/opt/tel.vora-1.2/bin/telvora"
                                     << "/opt/tel.vora-1.2/bin/telvora.ini";
    QTest::newRow("leading dot is no extension") << "/opt/x/.telvora"
                                                 << "/opt/x/.telvora.ini";
    QTest::newRow("relative") << "./telvora"
                              << "./telvora.ini";
    QTest::newRow("bare name") << "telvora"
                               << "telvora.ini";
}

void IniFileTest::iniPath()
{
    QFETCH(QString, executable);
    QTEST(iniPathForExecutable(executable), "ini");
}

QTEST_GUILESS_MAIN(IniFileTest)
#include "tst_inifile.moc"
