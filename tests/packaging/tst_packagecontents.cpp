// The built Debian packages, unpacked with dpkg-deb into a scratch folder: the documented layout, the
// control fields, the INI as installed, and the installed program started from there.

#include "control/ConnectionSettings.h"
#include "TestHttpServer.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

// The macros must be string literals set by the build, since QStringLiteral takes nothing else.
const QString Deb = QStringLiteral(TELVORA_DEB);
const QString DevserverDeb = QStringLiteral(TELVORA_DEVSERVER_DEB);
const QString Id = QStringLiteral(TELVORA_DESKTOP_ID);

// A failure only logs a warning and whatever was printed is still returned, so callers notice it
// by checking the output.
QByteArray run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // waitForFinished() is false for a timeout and for a program that could not start. The exit
    // code comes last, as it means something only after a normal exit.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        qWarning("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
    return process.readAllStandardOutput();
}

// An unreadable file gives the same empty result as an empty one, so a caller has to check for the
// content it needs.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every ";[SECTION]" and ";KEY=value" line made active: the example's documented values in force.
QByteArray uncommented(const QByteArray& ini)
{
    // The look-ahead leaves everything but the semicolon out of the match: ";SERVER=x" becomes
    // "SERVER=x", while "; some words" stays a comment. Latin-1 maps each byte to one character
    // and back, so the other bytes keep their values.
    static const QRegularExpression setting(QStringLiteral("^;(?=\\[|[A-Z0-9_]+=)"),
                                            QRegularExpression::MultilineOption);
    return QString::fromLatin1(ini).replace(setting, QString()).toLatin1();
}

// Compares field by field, the site by its text form. A setting that is not listed here can differ
// unnoticed.
bool sameSettings(const ConnectionSettings& a, const ConnectionSettings& b)
{
    return a.site.setting() == b.site.setting() && a.webPrefix == b.webPrefix &&
           a.operatorsInterval == b.operatorsInterval && a.connectInterval == b.connectInterval &&
           a.stopServer == b.stopServer && a.caFile == b.caFile && a.pinSha256 == b.pinSha256;
}

} // namespace

class TestPackageContents : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void layout();
    void commandIsALinkToTheProgram();
    void controlFields();
    void installedIniChangesNothingAndDocumentsTheDefaults();
    void installedIniShowsEveryKeyInItsSection_data();
    void installedIniShowsEveryKeyInItsSection();
    // Overwrites the unpacked INI, so it has to stay behind the tests that read the shipped one:
    // Qt Test runs the slots in the order of declaration.
    void installedProgramReadsTheIniBesideIt();
    void devserverHasAPackageOfItsOwn();

private:
    // The path is given without a leading slash: QTemporaryDir rejects absolute paths and returns
    // an empty string.
    QString unpacked(const QString& path) const { return m_root.filePath(path); }

    // One unpacked tree shared by the tests and deleted with this object; what one test changes in
    // it, the later ones see.
    QTemporaryDir m_root;
};

// Qt Test skips the test functions when this one fails, so they can rely on the tree being there.
void TestPackageContents::initTestCase()
{
    QVERIFY2(QFile::exists(Deb), qPrintable(Deb + " is missing: cpack builds it (ctest -R package_build)"));
    QProcess unpack;
    // With -x only the files are extracted: nothing gets installed and no maintainer script runs.
    unpack.start(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), Deb, m_root.path()});
    QVERIFY(unpack.waitForFinished(60000));
    QVERIFY2(unpack.exitCode() == 0, unpack.readAllStandardError().constData());
}

void TestPackageContents::layout()
{
    QStringList files;
    // QDir::System makes the iterator list broken links too. usr/bin/telvora is one wherever
    // /opt/telvora/telvora is not installed, and would be missing from the list without it.
    // QDir::Hidden lets stray dot files show up as well.
    QDirIterator it(m_root.path(), QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(m_root.path()).relativeFilePath(it.next()));
    // The iterator promises no order, so both lists are sorted; QCOMPARE then fails for a surplus
    // file as well as for a missing one.
    files.sort();

    QStringList expected{QStringLiteral("opt/telvora/telvora"),
                         QStringLiteral("opt/telvora/telvora.ini"),
                         QStringLiteral("usr/bin/telvora"),
                         "usr/share/applications/" + Id + ".desktop",
                         QStringLiteral("usr/share/doc/telvora/README.md"),
                         QStringLiteral("usr/share/doc/telvora/changelog.gz"),
                         QStringLiteral("usr/share/doc/telvora/copyright"),
                         "usr/share/icons/hicolor/scalable/apps/" + Id + ".svg",
                         QStringLiteral("usr/share/lintian/overrides/telvora"),
                         QStringLiteral("usr/share/man/man1/telvora.1.gz"),
                         "usr/share/metainfo/" + Id + ".metainfo.xml"};
    // arg() fills both places of %1, so 16 gives usr/share/icons/hicolor/16x16/apps/.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        expected.append(QStringLiteral("usr/share/icons/hicolor/%1x%1/apps/").arg(size) + Id + ".png");
    expected.sort();
    QCOMPARE(files, expected);

    const auto executable = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    // The program needs the execute bit for owner, group and others alike; for the INI a single
    // one of them is a failure.
    QVERIFY((QFile::permissions(unpacked("opt/telvora/telvora")) & executable) == executable);
    QVERIFY2(!(QFile::permissions(unpacked("opt/telvora/telvora.ini")) & executable),
             "the INI is no program");
    QVERIFY2(!QFile::exists(unpacked("opt/telvora/Pendrix.dll")), "the stand-in is never installed");
}

void TestPackageContents::commandIsALinkToTheProgram()
{
    const QFileInfo command(unpacked("usr/bin/telvora"));
    QVERIFY(command.isSymLink());
    // Qt resolves a relative link against the folder it lies in, which would give a path in the
    // scratch folder. This exact match therefore shows that the link itself is absolute.
    QCOMPARE(command.symLinkTarget(), QStringLiteral("/opt/telvora/telvora"));
}

void TestPackageContents::controlFields()
{
    // Asked for a single field, dpkg-deb prints the value without the field's name; trimmed()
    // takes off the line end.
    const auto field = [](const char* name) {
        return QString::fromUtf8(
                   run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), Deb, QString::fromLatin1(name)}))
            .trimmed();
    };
    QCOMPARE(field("Package"), QStringLiteral("telvora"));
    QCOMPARE(field("Version"), QStringLiteral(TELVORA_VERSION));
    QCOMPARE(field("Architecture"), QStringLiteral("amd64"));
    QVERIFY2(field("Maintainer").contains(QLatin1Char('@')), qPrintable(field("Maintainer")));
    QVERIFY(!field("Description").isEmpty());
    const QStringList depends = field("Depends").split(QStringLiteral(", "));
    const QStringList needed{QStringLiteral("fonts-wine"), QStringLiteral("qt6-translations-l10n"),
                             QStringLiteral("libqt6widgets6"), QStringLiteral("libqt6network6")};
    // Only the first word of each dependency counts, so "libqt6widgets6 (>= version)" satisfies
    // libqt6widgets6, while a package whose name merely starts the same way does not.
    for (const QString& package : needed)
        QVERIFY2(std::any_of(depends.begin(), depends.end(),
                             [&](const QString& d) { return d.section(QLatin1Char(' '), 0, 0) == package; }),
                 qPrintable(package + QStringLiteral(" missing from ") + depends.join(QStringLiteral(", "))));
    // Given a file name, -I prints that control file. Being listed in conffiles is what makes dpkg
    // respect an administrator's edits to the INI on an upgrade.
    QCOMPARE(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-I"), Deb, QStringLiteral("conffiles")}),
             QByteArray("/opt/telvora/telvora.ini\n"));
}

void TestPackageContents::installedIniChangesNothingAndDocumentsTheDefaults()
{
    const QString installed = unpacked("opt/telvora/telvora.ini");
    // The package has no such file, so this reading yields the settings that apply without any
    // INI.
    const ConnectionSettings missing = loadConnectionSettings(unpacked("opt/telvora/no-such.ini"));
    QVERIFY(sameSettings(loadConnectionSettings(installed), missing));

    QTemporaryDir scratch;
    const QString active = scratch.filePath(QStringLiteral("telvora.ini"));
    QFile file(active);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(uncommented(readFile(installed)));
    // Closing writes out the buffered text; before that the loader could find the file empty or
    // cut short.
    file.close();
    const ConnectionSettings documented = loadConnectionSettings(active);
    // With the examples in force the settings must still equal those without an INI, so a default
    // changed in the program alone fails here.
    QVERIFY2(sameSettings(documented, missing),
             qPrintable(documented.site.setting() + QLatin1Char(' ') + documented.webPrefix));
}

void TestPackageContents::installedIniShowsEveryKeyInItsSection_data()
{
    // A value has to differ from the default, or its row would pass with the key ignored. It is
    // also written exactly as the settings give it back, since the two are compared as text.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("SERVER") << QStringLiteral("SERVER") << QStringLiteral("changed.example.cz:8080");
    QTest::newRow("WEB_PREFIX") << QStringLiteral("WEB_PREFIX") << QStringLiteral("/changed/");
    QTest::newRow("CA_FILE") << QStringLiteral("CA_FILE") << QStringLiteral("helpdesk-ca.pem");
    QTest::newRow("PIN_SHA256") << QStringLiteral("PIN_SHA256")
                                << QStringLiteral("47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=");
    QTest::newRow("OPERATORS") << QStringLiteral("OPERATORS") << QStringLiteral("2500");
    QTest::newRow("CONNECT") << QStringLiteral("CONNECT") << QStringLiteral("750");
    QTest::newRow("STOP_SERVER") << QStringLiteral("STOP_SERVER") << QStringLiteral("1");
}

// Each key the program reads stands in the example, in the section it is read from: set on the example made
// active, it changes what the program reads.
void TestPackageContents::installedIniShowsEveryKeyInItsSection()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QString text = QString::fromLatin1(uncommented(readFile(unpacked("opt/telvora/telvora.ini"))));
    // (?m) ties ^ and $ to single lines, so the match runs from the key at the line's start to the
    // line's end. Replacing it in place keeps the key in its section.
    const QRegularExpression line(QStringLiteral("(?m)^%1=.*$").arg(key));
    QVERIFY2(text.contains(line), qPrintable(key + QStringLiteral(" is not in the example")));
    text.replace(line, key + QLatin1Char('=') + value);

    QTemporaryDir scratch;
    const QString path = scratch.filePath(QStringLiteral("telvora.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text.toLatin1());
    file.close();
    const ConnectionSettings read = loadConnectionSettings(path);
    // Numbers and the flag are turned back into the INI's notation, 2500 into "2500" and true into
    // "1". A key without an entry here reads as an empty string, so a new data row needs one too.
    const QMap<QString, QString> values{
        {QStringLiteral("SERVER"), read.site.setting()},
        {QStringLiteral("WEB_PREFIX"), read.webPrefix},
        {QStringLiteral("CA_FILE"), read.caFile},
        {QStringLiteral("PIN_SHA256"), read.pinSha256},
        {QStringLiteral("OPERATORS"), QString::number(read.operatorsInterval)},
        {QStringLiteral("CONNECT"), QString::number(read.connectInterval)},
        {QStringLiteral("STOP_SERVER"), read.stopServer ? QStringLiteral("1") : QStringLiteral("0")}};
    QCOMPARE(values.value(key), value);
}

void TestPackageContents::installedProgramReadsTheIniBesideIt()
{
    TestHttpServer server;
    QString text = QString::fromLatin1(uncommented(readFile(unpacked("opt/telvora/telvora.ini"))));
    // The server's address is known only at run time, hence the rewriting of the INI that lies
    // beside the unpacked program.
    text.replace(QRegularExpression(QStringLiteral("(?m)^SERVER=.*$")), "SERVER=" + server.hostAndPort());
    text.replace(QRegularExpression(QStringLiteral("(?m)^WEB_PREFIX=.*$")),
                 QStringLiteral("WEB_PREFIX=/installed/"));
    QFile file(unpacked("opt/telvora/telvora.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toLatin1());
    file.close();

    // The offscreen platform needs no display, and a runtime folder of its own keeps this run
    // apart from the user's session.
    QTemporaryDir runtime;
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    program.setProcessEnvironment(environment);
    program.start(unpacked("opt/telvora/telvora"));
    // The outcome is kept and the program ended before anything is checked, so that the failure
    // message can show all it wrote to standard error.
    const bool asked = server.waitForRequests(1, 15000);
    program.kill();
    program.waitForFinished(5000);
    QVERIFY2(asked, program.readAllStandardError().constData());
    // The request's arrival shows that SERVER was read, its path that WEB_PREFIX was.
    QCOMPARE(server.lastRequest().path(), QByteArray("/installed/active_ops.php"));
}

void TestPackageContents::devserverHasAPackageOfItsOwn()
{
    QCOMPARE(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), DevserverDeb, QStringLiteral("Package")})
                 .trimmed(),
             QByteArray("telvora-helpdesk-devserver"));
    const QByteArray contents = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), DevserverDeb});
    // The listing ends each line with the path, so the line break in the pattern rules out longer
    // names. This check also comes first because an empty listing would pass the next one.
    QVERIFY2(contents.contains("./usr/libexec/telvora/helpdesk-devserver\n"), contents.constData());
    QVERIFY2(!contents.contains("opt/telvora"), contents.constData());
}

// No GUI application is needed here, as the installed program runs in a process of its own.
QTEST_GUILESS_MAIN(TestPackageContents)
#include "tst_packagecontents.moc"
