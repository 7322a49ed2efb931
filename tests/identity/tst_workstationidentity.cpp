#include "FakeIdentitySystem.h"
#include "identity/IdentitySystem.h"
#include "identity/WorkstationIdentity.h"

#include <QRegularExpression>
#include <QTest>

#include <cerrno>
#include <netdb.h>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

IdentitySystem::IPv4 ip(const QString& dotted)
{
    const QStringList parts = dotted.split(QLatin1Char('.'));
    Q_ASSERT(parts.size() == 4);
    return {quint8(parts[0].toUInt()), quint8(parts[1].toUInt()), quint8(parts[2].toUInt()),
            quint8(parts[3].toUInt())};
}

IdentitySystem::ResolveResult resolvedTo(const QStringList& addresses)
{
    IdentitySystem::ResolveResult result;
    for (const QString& address : addresses)
        result.addresses.append(ip(address));
    return result;
}

bool isOneLogLine(const QString& text)
{
    for (QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

} // namespace

class WorkstationIdentityTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void lookupKeepsAndReplacesValues();
    void addressChoice_data();
    void addressChoice();
    void hostNameLength_data();
    void hostNameLength();
    void errorTextFitsOneLogLine();
    void owner_data();
    void owner();
    void osDescription_data();
    void osDescription();
    void thisMachine();

private:
    FakeIdentitySystem* m_fake = nullptr;
    std::unique_ptr<WorkstationIdentity> m_identity;
};

void WorkstationIdentityTest::init()
{
    auto fake = std::make_unique<FakeIdentitySystem>();
    m_fake = fake.get();
    m_identity = std::make_unique<WorkstationIdentity>(std::move(fake));
}

void WorkstationIdentityTest::lookupKeepsAndReplacesValues()
{
    m_fake->resolved = resolvedTo({"192.168.0.200"});
    QVERIFY(m_identity->LocalAddressLookup());
    QCOMPARE(m_identity->hostName(), "ws-01");
    QCOMPARE(m_identity->addressText(), "192.168.0.200");
    QCOMPARE(m_identity->lookupErrorText(), QString());

    // The host-name query fails: the address is gone, the name stays.
    m_fake->hostNameError = EIO;
    m_fake->name = "ws-02";
    QVERIFY(!m_identity->LocalAddressLookup());
    QCOMPARE(m_identity->hostName(), "ws-01");
    QCOMPARE(m_identity->addressText(), QString());
    const QString hostNameError = m_identity->lookupErrorText();
    QVERIFY2(hostNameError.contains(QStringLiteral("system text %1").arg(EIO)), qPrintable(hostNameError));

    // The name is found but does not resolve: the new name is kept, the error replaced.
    m_fake->hostNameError = 0;
    m_fake->resolved = {EAI_NONAME, QStringLiteral("Name or service not known"), {}};
    QVERIFY(!m_identity->LocalAddressLookup());
    QCOMPARE(m_identity->hostName(), "ws-02");
    QCOMPARE(m_identity->addressText(), QString());
    const QString resolveError = m_identity->lookupErrorText();
    QVERIFY2(resolveError != hostNameError && resolveError.contains("ws-02") &&
                 resolveError.contains("Name or service not known"),
             qPrintable(resolveError));

    // Success again fills name and address; the error of the last failure stands until another one.
    m_fake->name = "ws-03";
    m_fake->resolved = resolvedTo({"10.0.0.5", "10.0.0.6"});
    QVERIFY(m_identity->LocalAddressLookup());
    QCOMPARE(m_identity->hostName(), "ws-03");
    QCOMPARE(m_identity->addressText(), "10.0.0.5");
    QCOMPARE(m_identity->lookupErrorText(), resolveError);
}

void WorkstationIdentityTest::addressChoice_data()
{
    QTest::addColumn<QStringList>("resolved");
    QTest::addColumn<QString>("interfaceAddress"); // empty: no interface up but loopback
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("expected");

    QTest::newRow("bytes above 127") << QStringList{"192.168.0.200"} << "" << true << "192.168.0.200";
    QTest::newRow("no leading zeros") << QStringList{"10.0.0.5"} << "" << true << "10.0.0.5";
    QTest::newRow("all bytes at the top")
        << QStringList{"255.254.253.128"} << "" << true << "255.254.253.128";
    QTest::newRow("first of two") << QStringList{"10.0.0.5", "192.168.0.200"} << "172.16.0.1" << true
                                  << "10.0.0.5";
    QTest::newRow("only loopback") << QStringList{"127.0.1.1"} << "192.168.0.200" << true << "192.168.0.200";
    QTest::newRow("loopback first") << QStringList{"127.0.0.1", "10.1.2.3"} << "192.168.0.200" << true
                                    << "10.1.2.3";
    QTest::newRow("no address at all") << QStringList{} << "172.16.255.1" << true << "172.16.255.1";
    QTest::newRow("only loopback, no interface") << QStringList{"127.0.1.1"} << "" << false << "";
}

void WorkstationIdentityTest::addressChoice()
{
    QFETCH(QStringList, resolved);
    QFETCH(QString, interfaceAddress);
    QFETCH(bool, found);
    QFETCH(QString, expected);

    m_fake->resolved = resolvedTo(resolved);
    if (!interfaceAddress.isEmpty())
        m_fake->interfaceAddress = ip(interfaceAddress);

    QCOMPARE(m_identity->LocalAddressLookup(), found);
    QCOMPARE(m_identity->addressText(), expected);
    QCOMPARE(m_identity->hostName(), "ws-01");
    QCOMPARE(m_identity->lookupErrorText().isEmpty(), found);
}

void WorkstationIdentityTest::hostNameLength_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("found");
    QTest::newRow("100 characters fit") << 100 << true;
    QTest::newRow("101 characters do not") << 101 << false;
}

void WorkstationIdentityTest::hostNameLength()
{
    QFETCH(int, length);
    QFETCH(bool, found);

    m_fake->resolved = resolvedTo({"10.0.0.5"});
    QVERIFY(m_identity->LocalAddressLookup());

    m_fake->name = QByteArray(length, 'n');
    QCOMPARE(m_identity->LocalAddressLookup(), found);
    QCOMPARE(m_identity->hostName(), found ? QString(length, QLatin1Char('n')) : QStringLiteral("ws-01"));
    QCOMPARE(m_identity->addressText(), found ? QStringLiteral("10.0.0.5") : QString());
    QCOMPARE(m_identity->lookupErrorText().isEmpty(), found);
}

void WorkstationIdentityTest::errorTextFitsOneLogLine()
{
    m_fake->name = "ws\r\n12:00:00 forged line";
    m_fake->resolved = {EAI_FAIL, QStringLiteral("broken\nresolver"), {}};
    QVERIFY(!m_identity->LocalAddressLookup());
    QVERIFY2(isOneLogLine(m_identity->lookupErrorText()), qPrintable(m_identity->lookupErrorText()));
}

void WorkstationIdentityTest::owner_data()
{
    QTest::addColumn<QString>("gecos");
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("expected");

    QTest::newRow("full name with more fields") << "Jan Novák,Kancelář 5,,"
                                                << "jnovak"
                                                << "Jan Novák";
    QTest::newRow("full name alone") << "Jan Novák"
                                     << "jnovak"
                                     << "Jan Novák";
    QTest::newRow("empty comment") << ""
                                   << "jnovak"
                                   << "jnovak";
    QTest::newRow("only other fields") << ",,,"
                                       << "jnovak"
                                       << "jnovak";
    QTest::newRow("no account") << ""
                                << ""
                                << "";
}

void WorkstationIdentityTest::owner()
{
    QFETCH(QString, gecos);
    QFETCH(QString, login);
    QFETCH(QString, expected);
    m_fake->user = {gecos, login};
    QCOMPARE(m_identity->registeredOwner(), expected);
    QCOMPARE(m_identity->registeredOrganization(), QString());
}

void WorkstationIdentityTest::osDescription_data()
{
    QTest::addColumn<QString>("prettyName");
    QTest::addColumn<QString>("release");
    QTest::addColumn<QString>("expected");

    QTest::newRow("Debian") << "Debian GNU/Linux 12 (bookworm)"
                            << "6.1.0-18-amd64"
                            << "Debian GNU/Linux 12 (bookworm), verze 6.1 (6.1.0-18-amd64)";
    QTest::newRow("two-digit minor") << "Debian GNU/Linux 12 (bookworm)"
                                     << "6.18.44-fc-v2633"
                                     << "Debian GNU/Linux 12 (bookworm), verze 6.18 (6.18.44-fc-v2633)";
    QTest::newRow("no product name") << ""
                                     << "6.1.0-18-amd64"
                                     << ", verze 6.1 (6.1.0-18-amd64)";
    QTest::newRow("release without version") << "Linux"
                                             << "custom"
                                             << "Linux, verze 0.0 (custom)";
    QTest::newRow("nothing known") << ""
                                   << ""
                                   << ", verze 0.0 ()";
}

void WorkstationIdentityTest::osDescription()
{
    QFETCH(QString, prettyName);
    QFETCH(QString, release);
    QFETCH(QString, expected);
    m_fake->prettyName = prettyName;
    m_fake->release = release;
    QCOMPARE(m_identity->OsDescription(), expected);
}

void WorkstationIdentityTest::thisMachine()
{
    WorkstationIdentity identity;
    if (identity.LocalAddressLookup()) {
        static const QRegularExpression dotted(
            QStringLiteral("^(\\d{1,3})\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}$"));
        const QRegularExpressionMatch match = dotted.match(identity.addressText());
        QVERIFY2(match.hasMatch() && match.captured(1) != "127", qPrintable(identity.addressText()));
        QVERIFY(!identity.hostName().isEmpty());
    } else {
        QVERIFY(identity.addressText().isEmpty());
        QVERIFY(!identity.lookupErrorText().isEmpty());
        qInfo("lookup failed here: %s", qPrintable(identity.lookupErrorText()));
    }

    utsname names{};
    QCOMPARE(uname(&names), 0);
    const QString release = QString::fromLocal8Bit(names.release);
    const QString description = identity.OsDescription();
    static const QRegularExpression form(QStringLiteral("^.*, verze \\d+\\.\\d+ \\((.*)\\)$"));
    const QRegularExpressionMatch match = form.match(description);
    QVERIFY2(match.hasMatch() && match.captured(1) == release, qPrintable(description));

    if (getpwuid(getuid()) != nullptr)
        QVERIFY(!identity.registeredOwner().isEmpty());
}

QTEST_GUILESS_MAIN(WorkstationIdentityTest)
#include "tst_workstationidentity.moc"
