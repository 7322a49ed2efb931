/*
 * Feeds rows of product, version numbers and service pack to formatOsDescription and compares the
 * whole text, so punctuation and spacing count too.
 */
#include "identity/OsDescription.h"

#include <QTest>

class OsDescriptionTest : public QObject
{
    Q_OBJECT
private slots:
    void formats_data();
    void formats();
};

void OsDescriptionTest::formats_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<quint32>("major");
    QTest::addColumn<quint32>("minor");
    QTest::addColumn<QString>("servicePack");
    QTest::addColumn<QString>("expected");

    // The u suffixes matter: QTest checks each value's type against its column when the row is
    // built, and a plain 5 is an int.
    QTest::newRow("service pack") << "Microsoft Windows XP" << 5u << 1u << "Service Pack 2"
                                  << "Microsoft Windows XP, verze 5.1 (Service Pack 2)";
    // An empty part leaves its punctuation standing, here the space and the empty parentheses.
    QTest::newRow("no service pack") << "Microsoft Windows XP" << 5u << 1u << ""
                                     << "Microsoft Windows XP, verze 5.1 ()";
    QTest::newRow("no product name") << "" << 6u << 1u << "6.1.0-18-amd64"
                                     << ", verze 6.1 (6.1.0-18-amd64)";
    QTest::newRow("nothing known") << "" << 0u << 0u << ""
                                   << ", verze 0.0 ()";
    // 4294967295 is the top of quint32; formatted as a signed number it would come out as -1.
    QTest::newRow("largest numbers") << "Debian GNU/Linux 12 (bookworm)" << 4294967295u << 10u << "x"
                                     << "Debian GNU/Linux 12 (bookworm), verze 4294967295.10 (x)";
}

void OsDescriptionTest::formats()
{
    QFETCH(QString, product);
    QFETCH(quint32, major);
    QFETCH(quint32, minor);
    QFETCH(QString, servicePack);
    QFETCH(QString, expected);
    QCOMPARE(formatOsDescription(product, major, minor, servicePack), expected);
}

QTEST_GUILESS_MAIN(OsDescriptionTest)
#include "tst_osdescription.moc"
