/*
 * Checks how the Kormid values are read from the registry, from both the 32-bit and the 64-bit
 * view. Each row lists entries that the reg command writes, after which readKormidValues runs in
 * this process and its texts are compared with the row. The registry is shared by all the cases,
 * so the Qarvel keys are deleted before each row and once more at the end. The last case checks
 * that a read leaves missing keys missing.
 */
#include "control/KormidValues.h"

#include <QProcess>
#include <QTest>

namespace {

// The paths name no view; each command chooses it with /reg:32 or /reg:64.
const QString LicenceKey = QStringLiteral("HKCU\\Software\\Qarvel\\KormidLicence");
const QString InstallationKey = QStringLiteral("HKLM\\Software\\Qarvel\\Kormid");

// One value written by Windows' own reg command into one registry view, so that the views are the ones
// the system means and not ours.
struct RegistryEntry
{
    QString key;
    QString name;
    QString type; // REG_SZ, REG_DWORD, ...
    // Always given as text, even for numbers and bytes; reg converts it according to the type.
    QString data;
    int view; // 32 or 64
};

// True only if the command ended by itself within 30 seconds with exit code 0. A failed start, a
// timeout and a crash all give false.
bool reg(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("reg"), arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

bool write(const RegistryEntry& entry)
{
    // With /f an existing value is overwritten without a question; otherwise reg could wait for an
    // answer until the timeout.
    return reg({QStringLiteral("add"), entry.key, QStringLiteral("/v"), entry.name, QStringLiteral("/t"),
                entry.type, QStringLiteral("/d"), entry.data, QStringLiteral("/f"),
                QStringLiteral("/reg:%1").arg(entry.view)});
}

bool exists(const QString& key, int view)
{
    return reg({QStringLiteral("query"), key, QStringLiteral("/reg:%1").arg(view)});
}

void removeAll()
{
    // The results are ignored on purpose: deleting a key that is not there fails, and that is the
    // usual state before a first run.
    for (const QString& root : {QStringLiteral("HKCU"), QStringLiteral("HKLM")}) {
        for (const int view : {32, 64})
            reg({QStringLiteral("delete"), root + QStringLiteral("\\Software\\Qarvel"), QStringLiteral("/f"),
                 QStringLiteral("/reg:%1").arg(view)});
    }
}

} // namespace

// Lets QList<RegistryEntry> be a column type in the test table. The macro has to stand outside any
// namespace and after the complete struct.
Q_DECLARE_METATYPE(RegistryEntry)

// The Kormid values in the registry: read only, each from the 32-bit view where a 32-bit Kormid writes it,
// else from the 64-bit one. Runs in a private Wine prefix (or on a test machine), where it may change the
// Qarvel keys of both roots.
class KormidValuesTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init() before every row, not just before every test function, so no row sees
    // the entries of the one before.
    void init() { removeAll(); }
    void cleanupTestCase() { removeAll(); }
    void values_data();
    void values();
    void readingCreatesNothing();
};

void KormidValuesTest::values_data()
{
    QTest::addColumn<QList<RegistryEntry>>("entries");
    QTest::addColumn<QString>("organisation");
    QTest::addColumn<QString>("licence");
    QTest::addColumn<QString>("version");

    const auto sz = [](const QString& key, const QString& name, const QString& data, int view) {
        return RegistryEntry{key, name, QStringLiteral("REG_SZ"), data, view};
    };
    const auto licence = [&](const QString& organisation, const QString& licenceId, int view) {
        return QList<RegistryEntry>{sz(LicenceKey, QStringLiteral("Organizace"), organisation, view),
                                    sz(LicenceKey, QStringLiteral("Licence"), licenceId, view)};
    };

    QTest::newRow("nothing installed") << QList<RegistryEntry>{} << ""
                                       << ""
                                       << "";
    QTest::newRow("32-bit Kormid") << (licence("Novák & syn, s.r.o.", "L-42", 32) +
                                       QList{sz(InstallationKey, "Verze", "2026.2", 32)})
                                   << "Novák & syn, s.r.o."
                                   << "L-42"
                                   << "2026.2";
    QTest::newRow("64-bit Kormid") << (licence("Žluťoučký kůň", "L-7", 64) +
                                       QList{sz(InstallationKey, "Verze", "2026.3", 64)})
                                   << "Žluťoučký kůň"
                                   << "L-7"
                                   << "2026.3";
    QTest::newRow("both views: the 32-bit one counts")
        << QList{sz(InstallationKey, "Verze", "32-bit", 32), sz(InstallationKey, "Verze", "64-bit", 64)} << ""
        << ""
        << "32-bit";
    // The fallback works for each value, not for each key: the 32-bit key exists here but holds
    // only "Jine", so "Verze" is still taken from the 64-bit view.
    QTest::newRow("a value missing in the 32-bit view comes from the 64-bit one")
        << QList{sz(InstallationKey, "Jine", "x", 32), sz(InstallationKey, "Verze", "64-bit", 64)} << ""
        << ""
        << "64-bit";
    // An empty string that exists ends the search, so the "64-bit" text must not appear.
    QTest::newRow("an empty value still counts")
        << QList{sz(InstallationKey, "Verze", "", 32), sz(InstallationKey, "Verze", "64-bit", 64)} << ""
        << ""
        << "";
    QTest::newRow("number") << QList{RegistryEntry{InstallationKey, "Verze", "REG_DWORD", "2026", 32}} << ""
                            << ""
                            << "2026";
    // 8589934592 is 2 to the power of 33; cut to 32 bits it would become 0.
    QTest::newRow("large number") << QList{RegistryEntry{InstallationKey, "Verze", "REG_QWORD", "8589934592",
                                                         32}}
                                  << ""
                                  << ""
                                  << "8589934592";
    // The C++ literal holds a backslash and a zero, which reg takes as the separator between two
    // strings. They come back joined by a comma and a space.
    QTest::newRow("several strings, joined as a list on Linux")
        << QList{RegistryEntry{LicenceKey, "Organizace", "REG_MULTI_SZ", "Novák\\0s.r.o.", 64}}
        << "Novák, s.r.o."
        << ""
        << "";
    // The variable name must come back unchanged, not replaced by the path of the system folder.
    QTest::newRow("unexpanded string, as written")
        << QList{RegistryEntry{InstallationKey, "Verze", "REG_EXPAND_SZ", "%SystemRoot%", 64}} << ""
        << ""
        << "%SystemRoot%";
    QTest::newRow("bytes have no text")
        << QList{RegistryEntry{InstallationKey, "Verze", "REG_BINARY", "3230", 32}} << ""
        << ""
        << "";
    // A comma inside a plain string is part of the text and must not split it into a list.
    QTest::newRow("a comma stays as written") << licence("Novák, s.r.o.", "L,1", 32) << "Novák, s.r.o."
                                              << "L,1"
                                              << "";
}

void KormidValuesTest::values()
{
    QFETCH(QList<RegistryEntry>, entries);
    // If an entry cannot be written, the row stops here and names the key and value, so a setup
    // failure is not taken for a reading error.
    for (const RegistryEntry& entry : std::as_const(entries))
        QVERIFY2(write(entry), qPrintable(entry.key + u'\\' + entry.name));

    const KormidValues values = readKormidValues();
    QTEST(values.organisation, "organisation");
    QTEST(values.licence, "licence");
    QTEST(values.productVersion, "version");
    QVERIFY(values.skippedFiles.isEmpty());
}

void KormidValuesTest::readingCreatesNothing()
{
    // The keys are opened for reading alone: a missing one stays missing (QSettings would create the
    // user's key, and open both for writing where it may).
    const KormidValues values = readKormidValues();
    // init() has just removed the keys, so the read finds nothing. This confirms the starting
    // point before the keys are looked for in both views.
    QCOMPARE(values.organisation, QString());
    for (const int view : {32, 64}) {
        QVERIFY(!exists(LicenceKey, view));
        QVERIFY(!exists(InstallationKey, view));
    }
}

QTEST_GUILESS_MAIN(KormidValuesTest)
#include "tst_kormidvalues_windows.moc"
