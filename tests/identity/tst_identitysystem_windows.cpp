#include "identity/IdentitySystem.h"
#include "identity/WorkstationIdentity.h"

#include <QHostInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

namespace {

const QString CurrentVersion =
    QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion");

QString recorded(QSettings::Format view, const QString& name)
{
    return QSettings(CurrentVersion, view).value(name).toString();
}

} // namespace

// The identity of this Windows machine through the real calls. The test's Wine prefix records different
// owners, organisations and product names in the two registry views (tests/wine/prepare-prefix), so that
// reading the wrong one shows; Qt's own registry reader is the reference.
class IdentitySystemTest : public QObject
{
    Q_OBJECT
private slots:
    void registeredValuesFromTheSystemView_data();
    void registeredValuesFromTheSystemView();
    void realVersion();
    void addressLookup();
    void hostNameErrorNames_data();
    void hostNameErrorNames();
};

void IdentitySystemTest::registeredValuesFromTheSystemView_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("owner") << "RegisteredOwner";
    QTest::newRow("organisation") << "RegisteredOrganization";
    QTest::newRow("product") << "ProductName";
}

void IdentitySystemTest::registeredValuesFromTheSystemView()
{
    QFETCH(QString, name);
    const QString system = recorded(QSettings::Registry64Format, name);
    const QString wow = recorded(QSettings::Registry32Format, name);
    QVERIFY2(system != wow, "the two views hold the same value: the test's registry was not prepared");

    WorkstationIdentity identity;
    if (name == QLatin1String("RegisteredOwner"))
        QCOMPARE(identity.registeredOwner(), system);
    else if (name == QLatin1String("RegisteredOrganization"))
        QCOMPARE(identity.registeredOrganization(), system);
    else
        QVERIFY2(identity.OsDescription().startsWith(system + QStringLiteral(", verze ")),
                 qPrintable(identity.OsDescription()));
}

void IdentitySystemTest::realVersion()
{
    // The command interpreter reports the version the kernel gives, whatever a program's manifest says.
    QProcess ver;
    ver.start(QStringLiteral("cmd"), {QStringLiteral("/c"), QStringLiteral("ver")});
    QVERIFY(ver.waitForFinished(30000));
    static const QRegularExpression numbers(QStringLiteral("(\\d+)\\.(\\d+)\\.\\d+"));
    const QRegularExpressionMatch reported =
        numbers.match(QString::fromLocal8Bit(ver.readAllStandardOutput()));
    QVERIFY(reported.hasMatch());

    const QString description = WorkstationIdentity().OsDescription();
    static const QRegularExpression form(QStringLiteral("^(.*), verze (\\d+)\\.(\\d+) \\((.*)\\)$"));
    const QRegularExpressionMatch match = form.match(description);
    QVERIFY2(match.hasMatch(), qPrintable(description));
    QCOMPARE(match.captured(2), reported.captured(1));
    QCOMPARE(match.captured(3), reported.captured(2));
    // Without a manifest the old version query would say 6.2 (Windows 8) on Windows 10 and 11.
    QVERIFY2(match.captured(2).toInt() >= 10, qPrintable(description));
}

void IdentitySystemTest::addressLookup()
{
    WorkstationIdentity identity;
    if (!identity.LocalAddressLookup()) {
        QVERIFY(identity.addressText().isEmpty());
        QVERIFY(!identity.lookupErrorText().isEmpty());
        qInfo("lookup failed here: %s", qPrintable(identity.lookupErrorText()));
        return;
    }
    QCOMPARE(identity.hostName().toLower(), QHostInfo::localHostName().toLower());
    static const QRegularExpression dotted(QStringLiteral("^(\\d{1,3})\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}$"));
    const QRegularExpressionMatch match = dotted.match(identity.addressText());
    QVERIFY2(match.hasMatch() && match.captured(1) != "127", qPrintable(identity.addressText()));
    QVERIFY(identity.lookupErrorText().isEmpty());
}

void IdentitySystemTest::hostNameErrorNames_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("expected");
    QTest::newRow("WSAEINPROGRESS") << 10036 << "WSAEInProgress";
    QTest::newRow("WSAENETDOWN") << 10050 << "WSAENetDown";
    QTest::newRow("WSANOTINITIALISED") << 10093 << "WSANotInitialised";
    QTest::newRow("WSAEINVAL: the system's words instead") << 10022 << "";
}

// The names the log has always shown for these failures of the host-name query; the identity's test
// checks that a named code stands alone in the log.
void IdentitySystemTest::hostNameErrorNames()
{
    QFETCH(int, error);
    QFETCH(QString, expected);
    QCOMPARE(makeIdentitySystem()->errorName(error), expected);
}

QTEST_GUILESS_MAIN(IdentitySystemTest)
#include "tst_identitysystem_windows.moc"
