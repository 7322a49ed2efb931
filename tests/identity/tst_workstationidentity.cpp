/*
 * Drives WorkstationIdentity against a fake system whose fields each test sets before it asks the
 * identity for something. A lookup's outcome is judged by four things together: its return value,
 * the host name, the address and the error text, since failures differ in which of these they
 * keep, clear or replace. The rules for account names and OS versions are plain functions; the
 * version ones are fed through the fake, so that their result is checked in the final description.
 */
#include "FakeIdentitySystem.h"
#include "identity/IdentityRules.h"
#include "identity/IdentitySystem.h"
#include "identity/IdentityTexts.h"
#include "identity/WorkstationIdentity.h"

#include <QTest>

#include <cerrno>

namespace {

// Resolver codes as the fake reports them; the identity only passes them on.
constexpr int ResolverNoName = -2;
constexpr int ResolverFailed = -4;

// The literals must be valid dotted addresses: the count of parts is only asserted, which release
// builds leave out, and the conversions do not complain. A part that is no number becomes 0, and
// 256 is cut to 0 by quint8.
IdentitySystem::IPv4 ip(const QString& dotted)
{
    const QStringList parts = dotted.split(QLatin1Char('.'));
    Q_ASSERT(parts.size() == 4);
    return {quint8(parts[0].toUInt()), quint8(parts[1].toUInt()), quint8(parts[2].toUInt()),
            quint8(parts[3].toUInt())};
}

// Builds a resolver answer with the addresses in the order given and the error fields left at
// their defaults. An empty list therefore means an answer without addresses, which is a different
// case from the failures the tests write out with a code and a text.
IdentitySystem::ResolveResult resolvedTo(const QStringList& addresses)
{
    IdentitySystem::ResolveResult result;
    for (const QString& address : addresses)
        result.addresses.append(ip(address));
    return result;
}

// Control characters include CR, LF and tab, so one of them anywhere fails the text. An empty text
// passes.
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
    void socketsThatDoNotStart();
    void winsockErrorNames_data();
    void winsockErrorNames();
    void addressChoice_data();
    void addressChoice();
    void hostNameLength_data();
    void hostNameLength();
    void errorTextFitsOneLogLine();
    void registration();
    void linuxOwner_data();
    void linuxOwner();
    void linuxOsDescription_data();
    void linuxOsDescription();
    void windowsOsDescription_data();
    void windowsOsDescription();

private:
    // Not owned: the fake belongs to m_identity and lives as long as it does, so this pointer is
    // good only until the next init().
    FakeIdentitySystem* m_fake = nullptr;
    std::unique_ptr<WorkstationIdentity> m_identity;
};

// QTest calls this before each test function and again before each data row, so no row sees values
// left by another.
void WorkstationIdentityTest::init()
{
    auto fake = std::make_unique<FakeIdentitySystem>();
    // The plain pointer has to be taken before the move, which leaves the unique_ptr empty.
    m_fake = fake.get();
    m_identity = std::make_unique<WorkstationIdentity>(std::move(fake));
}

// One identity goes through four lookups in a row, because the point is what each outcome leaves
// of the one before. The order of the steps matters: later checks compare with names and errors
// from earlier ones.
void WorkstationIdentityTest::lookupKeepsAndReplacesValues()
{
    m_fake->resolved = resolvedTo({"192.168.0.200"});
    QVERIFY(m_identity->LocalAddressLookup());
    // The test has set no name; ws-01 is what the fake starts with.
    QCOMPARE(m_identity->hostName(), "ws-01");
    QCOMPARE(m_identity->addressText(), "192.168.0.200");
    QCOMPARE(m_identity->lookupErrorText(), QString());

    // The host-name query fails: the address is gone, the name stays.
    m_fake->hostNameError = EIO;
    // Changed together with the failure, so that a name taken over in spite of the error would
    // show as ws-02 below.
    m_fake->name = "ws-02";
    QVERIFY(!m_identity->LocalAddressLookup());
    QCOMPARE(m_identity->hostName(), "ws-01");
    QCOMPARE(m_identity->addressText(), QString());
    const QString hostNameError = m_identity->lookupErrorText();
    QVERIFY2(hostNameError.contains(QStringLiteral("system text %1").arg(EIO)), qPrintable(hostNameError));

    // The name is found but does not resolve: the new name is kept, the error replaced.
    m_fake->hostNameError = 0;
    m_fake->resolved = {ResolverNoName, QStringLiteral("Name or service not known"), {}};
    QVERIFY(!m_identity->LocalAddressLookup());
    QCOMPARE(m_identity->hostName(), "ws-02");
    QCOMPARE(m_identity->addressText(), QString());
    const QString resolveError = m_identity->lookupErrorText();
    // The first condition shows that the old error was replaced; the others, that the new one
    // names both the host and the resolver's reason.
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

void WorkstationIdentityTest::socketsThatDoNotStart()
{
    // A successful lookup comes first, so that there is a name and an address for the failed start
    // to leave alone.
    m_fake->resolved = resolvedTo({"10.0.0.5"});
    QVERIFY(m_identity->LocalAddressLookup());
    QCOMPARE(m_fake->socketsRunning, 0);

    // Nothing of the earlier lookup changes: the request sends its address again.
    m_fake->socketsStart = false;
    // Were the lookup to go on after the failed start, this name would replace ws-01.
    m_fake->name = "ws-02";
    QVERIFY(!m_identity->LocalAddressLookup());
    QCOMPARE(m_identity->lookupErrorText(), QStringLiteral("Winsock neodpovídá."));
    // The literal above fixes the wording itself; this line ties it to the catalogue's constant,
    // so a changed constant fails the test.
    QCOMPARE(m_identity->lookupErrorText(), MessageCatalogue::WinsockDown);
    QCOMPARE(m_identity->addressText(), "10.0.0.5");
    QCOMPARE(m_identity->hostName(), "ws-01");
    QCOMPARE(m_fake->socketsRunning, 0);

    // Every started lookup stops the sockets again, failed or not.
    m_fake->socketsStart = true;
    m_fake->hostNameError = EIO;
    QVERIFY(!m_identity->LocalAddressLookup());
    QCOMPARE(m_identity->addressText(), QString());
    QCOMPARE(m_fake->socketsRunning, 0);
    m_fake->hostNameError = 0;
    // The resolver fails at a later step than the host-name query, so the sockets have to be
    // stopped on this way out as well.
    m_fake->resolved = {ResolverNoName, QStringLiteral("no such host"), {}};
    QVERIFY(!m_identity->LocalAddressLookup());
    QCOMPARE(m_fake->socketsRunning, 0);
}

// The codes are written as numbers because their constants come from the Windows headers, while
// the fake can report them on any platform. A named code makes up the whole error text; 10022 has
// no name here, so it gets the Czech introduction followed by the system's text.
void WorkstationIdentityTest::winsockErrorNames_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("expected");
    QTest::newRow("WSAEINPROGRESS") << 10036 << "WSAEInProgress";
    QTest::newRow("WSAENETDOWN") << 10050 << "WSAENetDown";
    QTest::newRow("WSANOTINITIALISED") << 10093 << "WSANotInitialised";
    QTest::newRow("another code: the system's words")
        << 10022 << "Název počítače nelze zjistit: system text 10022";
}

void WorkstationIdentityTest::winsockErrorNames()
{
    QFETCH(int, error);
    QFETCH(QString, expected);
    m_fake->hostNameError = error;
    QVERIFY(!m_identity->LocalAddressLookup());
    QCOMPARE(m_identity->lookupErrorText(), expected);
}

// The rows fix the order of choice: the first resolved address outside loopback, then the
// interface's address, then failure.
void WorkstationIdentityTest::addressChoice_data()
{
    QTest::addColumn<QStringList>("resolved");
    QTest::addColumn<QString>("interfaceAddress"); // empty: no interface up but loopback
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("expected");

    // 192, 168 and 200 do not fit a signed byte, so treating the bytes as signed would print
    // negative numbers.
    QTest::newRow("bytes above 127") << QStringList{"192.168.0.200"} << "" << true << "192.168.0.200";
    QTest::newRow("no leading zeros") << QStringList{"10.0.0.5"} << "" << true << "10.0.0.5";
    QTest::newRow("all bytes at the top")
        << QStringList{"255.254.253.128"} << "" << true << "255.254.253.128";
    // The interface has an address too, and it must not be used while the resolver offers a usable
    // one.
    QTest::newRow("first of two") << QStringList{"10.0.0.5", "192.168.0.200"} << "172.16.0.1" << true
                                  << "10.0.0.5";
    QTest::newRow("only loopback") << QStringList{"127.0.1.1"} << "192.168.0.200" << true << "192.168.0.200";
    QTest::newRow("loopback first") << QStringList{"127.0.0.1", "10.1.2.3"} << "192.168.0.200" << true
                                    << "10.1.2.3";
    // An answer with no addresses is no failure in itself; the interface is asked just as after a
    // loopback-only answer.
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
    // With an empty column the fake keeps its initial state, which stands for a machine without a
    // usable interface.
    if (!interfaceAddress.isEmpty())
        m_fake->interfaceAddress = ip(interfaceAddress);

    QCOMPARE(m_identity->LocalAddressLookup(), found);
    QCOMPARE(m_identity->addressText(), expected);
    QCOMPARE(m_identity->hostName(), "ws-01");
    // Error text and result can be equated only because init() made a new identity; in a used one
    // the error of an earlier failure outlives a success.
    QCOMPARE(m_identity->lookupErrorText().isEmpty(), found);
}

void WorkstationIdentityTest::hostNameLength_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("found");
    // The two rows stand on either side of the limit: 100 is the longest name accepted.
    QTest::newRow("100 characters fit") << 100 << true;
    QTest::newRow("101 characters do not") << 101 << false;
}

void WorkstationIdentityTest::hostNameLength()
{
    QFETCH(int, length);
    QFETCH(bool, found);

    m_fake->resolved = resolvedTo({"10.0.0.5"});
    // Fills in name and address first, so that a refused name has something to keep and something
    // to clear.
    QVERIFY(m_identity->LocalAddressLookup());

    m_fake->name = QByteArray(length, 'n');
    QCOMPARE(m_identity->LocalAddressLookup(), found);
    // At 101 characters the name is dropped whole, not shortened: the earlier ws-01 stays, the
    // address is emptied and an error is set.
    QCOMPARE(m_identity->hostName(), found ? QString(length, QLatin1Char('n')) : QStringLiteral("ws-01"));
    QCOMPARE(m_identity->addressText(), found ? QStringLiteral("10.0.0.5") : QString());
    QCOMPARE(m_identity->lookupErrorText().isEmpty(), found);
}

// Line breaks come in through both parts of the message, the host name and the resolver's text.
// Either one, passed on as it is, would split the log entry and let the rest look like an entry of
// its own.
void WorkstationIdentityTest::errorTextFitsOneLogLine()
{
    m_fake->name = "ws\r\n12:00:00 forged line";
    m_fake->resolved = {ResolverFailed, QStringLiteral("broken\nresolver"), {}};
    QVERIFY(!m_identity->LocalAddressLookup());
    QVERIFY2(isOneLogLine(m_identity->lookupErrorText()), qPrintable(m_identity->lookupErrorText()));
}

void WorkstationIdentityTest::registration()
{
    m_fake->registered = {QStringLiteral("Jan Novák"), QStringLiteral("Novák & syn, s.r.o.")};
    QCOMPARE(m_identity->registeredOwner(), "Jan Novák");
    QCOMPARE(m_identity->registeredOrganization(), "Novák & syn, s.r.o.");
    // The same identity must now answer with empty texts, so it may not hold on to the values it
    // gave before.
    m_fake->registered = {};
    QCOMPARE(m_identity->registeredOwner(), QString());
    QCOMPARE(m_identity->registeredOrganization(), QString());
}

// The account's comment field is a comma-separated list with the full name first. The owner is the
// text before the first comma, so "Jan Novák,Kancelář 5,," gives "Jan Novák".
void WorkstationIdentityTest::linuxOwner_data()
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
    // The comment is not empty, but its first field is; the login name has to step in here too.
    QTest::newRow("only other fields") << ",,,"
                                       << "jnovak"
                                       << "jnovak";
    QTest::newRow("no account") << ""
                                << ""
                                << "";
}

void WorkstationIdentityTest::linuxOwner()
{
    QFETCH(QString, gecos);
    QFETCH(QString, login);
    QFETCH(QString, expected);
    QCOMPARE(ownerFromAccount(gecos, login), expected);
}

void WorkstationIdentityTest::linuxOsDescription_data()
{
    QTest::addColumn<QString>("prettyName");
    QTest::addColumn<QString>("release");
    QTest::addColumn<QString>("expected");

    QTest::newRow("Debian") << "Debian GNU/Linux 12 (bookworm)"
                            << "6.1.0-18-amd64"
                            << "Debian GNU/Linux 12 (bookworm), verze 6.1 (6.1.0-18-amd64)";
    // The minor number is read to its last digit: 6.18.44 gives 6.18, not 6.1.
    QTest::newRow("two-digit minor") << "Debian GNU/Linux 12 (bookworm)"
                                     << "6.18.44-fc-v2633"
                                     << "Debian GNU/Linux 12 (bookworm), verze 6.18 (6.18.44-fc-v2633)";
    QTest::newRow("no product name") << ""
                                     << "6.1.0-18-amd64"
                                     << ", verze 6.1 (6.1.0-18-amd64)";
    // A release that does not start with numbers counts as 0.0, yet is still shown in the
    // parentheses.
    QTest::newRow("release without version") << "Linux"
                                             << "custom"
                                             << "Linux, verze 0.0 (custom)";
    QTest::newRow("nothing known") << ""
                                   << ""
                                   << ", verze 0.0 ()";
}

void WorkstationIdentityTest::linuxOsDescription()
{
    QFETCH(QString, prettyName);
    QFETCH(QString, release);
    QFETCH(QString, expected);
    m_fake->version = osVersionFromRelease(prettyName, release);
    QCOMPARE(m_identity->OsDescription(), expected);
}

// The build number never appears in the expected text; it only decides whether a recorded "Windows
// 10" becomes "Windows 11". The change starts at build 22000: 19045 keeps the name, while 22000
// and 22631 alter it and leave the edition after it as it was.
void WorkstationIdentityTest::windowsOsDescription_data()
{
    QTest::addColumn<QString>("productName");
    QTest::addColumn<uint>("major");
    QTest::addColumn<uint>("minor");
    QTest::addColumn<uint>("build");
    QTest::addColumn<QString>("servicePack");
    QTest::addColumn<QString>("expected");

    QTest::newRow("XP with a service pack") << "Microsoft Windows XP" << 5u << 1u << 2600u << "Service Pack 2"
                                            << "Microsoft Windows XP, verze 5.1 (Service Pack 2)";
    QTest::newRow("no service pack") << "Microsoft Windows XP" << 5u << 1u << 2600u << ""
                                     << "Microsoft Windows XP, verze 5.1 ()";
    QTest::newRow("Windows 10") << "Windows 10 Pro" << 10u << 0u << 19045u << ""
                                << "Windows 10 Pro, verze 10.0 ()";
    QTest::newRow("Windows 11 recorded as 10") << "Windows 10 Pro" << 10u << 0u << 22631u << ""
                                               << "Windows 11 Pro, verze 10.0 ()";
    QTest::newRow("first Windows 11 build") << "Windows 10 Enterprise" << 10u << 0u << 22000u << ""
                                            << "Windows 11 Enterprise, verze 10.0 ()";
    // A name that already says 11 must pass through unchanged, although its build is above the
    // limit.
    QTest::newRow("Windows 11 named right") << "Windows 11 Home" << 10u << 0u << 26100u << ""
                                            << "Windows 11 Home, verze 10.0 ()";
    QTest::newRow("a server is left alone") << "Windows Server 2022 Standard" << 10u << 0u << 20348u << ""
                                            << "Windows Server 2022 Standard, verze 10.0 ()";
    // The build alone must not produce a name: with nothing recorded, the product stays empty.
    QTest::newRow("no product name") << "" << 10u << 0u << 22631u << ""
                                     << ", verze 10.0 ()";
    QTest::newRow("query failed") << "" << 0u << 0u << 0u << ""
                                  << ", verze 0.0 ()";
}

void WorkstationIdentityTest::windowsOsDescription()
{
    QFETCH(QString, productName);
    QFETCH(uint, major);
    QFETCH(uint, minor);
    QFETCH(uint, build);
    QFETCH(QString, servicePack);
    QFETCH(QString, expected);
    m_fake->version = windowsOsVersion(productName, major, minor, build, servicePack);
    QCOMPARE(m_identity->OsDescription(), expected);
}

QTEST_GUILESS_MAIN(WorkstationIdentityTest)
#include "tst_workstationidentity.moc"
