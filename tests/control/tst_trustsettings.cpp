/*
 * Runs TrustSettings::load on table rows and compares three results: the number of authorities,
 * the number of pins and the exact list of problems. The certificate files are made once, before
 * the first row, and the rows name them relative to that folder.
 */
#include "control/MessageCatalogue.h"
#include "control/TrustSettings.h"
#include "TestCertificates.h"

#include <QFile>
#include <QTest>

namespace MC = MessageCatalogue;

// CA_FILE and PIN_SHA256 as the exchanges take them, and the start-up log lines about what is unusable.
class TrustSettingsTest : public QObject
{
    Q_OBJECT

    TestCertificates m_certificates;

private slots:
    void initTestCase()
    {
        QVERIFY2(m_certificates.make(), "the test certificates could not be made with openssl");
    }

    void load_data()
    {
        QTest::addColumn<QString>("caFile"); // in the certificates' folder
        QTest::addColumn<QString>("pins");
        QTest::addColumn<int>("authorities");
        QTest::addColumn<int>("pinCount");
        QTest::addColumn<QStringList>("problems");

        QTest::newRow("none") << QString() << QString() << 0 << 0 << QStringList();
        QTest::newRow("authority") << "authority.pem" << QString() << 1 << 0 << QStringList();
        QTest::newRow("two authorities") << "authorities.pem" << QString() << 2 << 0 << QStringList();
        // A readable file without a certificate gives no authority and one problem that names the
        // file.
        QTest::newRow("no certificate in it")
            << "valid.key" << QString() << 0 << 0 << QStringList{MC::LogCaFileEmpty + "valid.key"};
        // The two literals join into one string, so this row also covers blanks around a pin and
        // before the comma.
        QTest::newRow("two pins") << QString()
                                  << " 47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU= ,"
                                     "LPJNul+wow4m6DsqxbninhsWHlwfp0JecwQzYpOLmCQ="
                                  << 0 << 2 << QStringList();
        // The unusable pin is reported and still counted; with a count of 0 the policy would look
        // like the one in the "none" row.
        QTest::newRow("a pin that is no digest")
            << QString() << "abc" << 0 << 1 << QStringList{MC::LogPinInvalid + "abc"};
    }

    void load()
    {
        QFETCH(QString, caFile);
        QFETCH(QString, pins);
        QFETCH(int, authorities);
        QFETCH(int, pinCount);
        QFETCH(QStringList, problems);
        QByteArray pem;
        if (!caFile.isEmpty()) {
            QFile file(m_certificates.dir() + '/' + caFile);
            QVERIFY(file.open(QIODevice::ReadOnly));
            pem = file.readAll();
        }

        // The test reads the file itself and hands over name and bytes separately; the bare name,
        // not the full path, is what the problem text is expected to contain.
        const TrustSettings tls = TrustSettings::load(caFile, pem, pins);

        QCOMPARE(tls.policy.authorities.size(), authorities);
        QCOMPARE(tls.policy.pins.size(), pinCount);
        QCOMPARE(tls.problems, problems);
    }
};

QTEST_GUILESS_MAIN(TrustSettingsTest)
#include "tst_trustsettings.moc"
