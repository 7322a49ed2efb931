/*
 * Checks one identity against the machine the test runs on, taking what it expects from uname and
 * the user database instead of fixed values. An address lookup that fails is accepted, provided
 * the identity then has no address and gives a reason.
 */
#include "identity/WorkstationIdentity.h"

#include <QRegularExpression>
#include <QTest>

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

// The identity of this very machine, through the real system calls.
class IdentitySystemTest : public QObject
{
    Q_OBJECT
private slots:
    void thisMachine();
};

void IdentitySystemTest::thisMachine()
{
    WorkstationIdentity identity;
    if (identity.LocalAddressLookup()) {
        static const QRegularExpression dotted(
            QStringLiteral("^(\\d{1,3})\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}$"));
        const QRegularExpressionMatch match = dotted.match(identity.addressText());
        // The first number is captured so that loopback can be refused.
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
    // The first part is greedy, so a product name may hold parentheses itself: "Debian GNU/Linux
    // 12 (bookworm), verze 6.1 (6.1.0-18-amd64)" still yields 6.1.0-18-amd64.
    static const QRegularExpression form(QStringLiteral("^.*, verze \\d+\\.\\d+ \\((.*)\\)$"));
    const QRegularExpressionMatch match = form.match(description);
    QVERIFY2(match.hasMatch() && match.captured(1) == release, qPrintable(description));

    // A user id may have no account entry; the owner is then left unchecked.
    if (getpwuid(getuid()) != nullptr)
        QVERIFY(!identity.registeredOwner().isEmpty());
    QCOMPARE(identity.registeredOrganization(), QString());
}

QTEST_GUILESS_MAIN(IdentitySystemTest)
#include "tst_identitysystem_linux.moc"
