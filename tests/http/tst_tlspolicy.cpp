#include "http/CertificatePath.h"
#include "http/TlsPolicy.h"
#include "TestCertificates.h"

#include <QFile>
#include <QTest>

using Kind = TestCertificates::Kind;

// The TLS set-up: what the trust settings load into, the certificate paths a pin is judged on, and the pin
// itself.
class TlsPolicyTest : public QObject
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
        QTest::addColumn<QStringList>("malformedPins");

        QTest::newRow("none") << QString() << QString() << 0 << 0 << QStringList();
        QTest::newRow("authority") << "authority.pem" << QString() << 1 << 0 << QStringList();
        QTest::newRow("two authorities") << "authorities.pem" << QString() << 2 << 0 << QStringList();
        QTest::newRow("no certificate in it") << "valid.key" << QString() << 0 << 0 << QStringList();
        QTest::newRow("two pins") << QString()
                                  << " 47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU= ,"
                                     "LPJNul+wow4m6DsqxbninhsWHlwfp0JecwQzYpOLmCQ="
                                  << 0 << 2 << QStringList();
        QTest::newRow("a pin that is no digest") << QString() << "abc" << 0 << 1 << QStringList{"abc"};
    }

    void load()
    {
        QFETCH(QString, caFile);
        QFETCH(QString, pins);
        QFETCH(int, authorities);
        QFETCH(int, pinCount);
        QFETCH(QStringList, malformedPins);
        QByteArray pem;
        if (!caFile.isEmpty()) {
            QFile file(m_certificates.dir() + '/' + caFile);
            QVERIFY(file.open(QIODevice::ReadOnly));
            pem = file.readAll();
        }

        const TlsPolicy tls = TlsPolicy::load(pem, pins);

        QCOMPARE(tls.authorities.size(), authorities);
        QCOMPARE(tls.pins.size(), pinCount);
        QCOMPARE(tls.malformedPins, malformedPins);
    }

    // The paths from a server's certificate that its names offer, and which of them verification takes;
    // the test authority and the second one are CA_FILE's.
    void paths_data()
    {
        QTest::addColumn<QString>("leaf");
        QTest::addColumn<QStringList>("sent");   // after the leaf
        QTest::addColumn<QStringList>("system"); // what the system's authorities would be
        QTest::addColumn<QStringList>("paths");  // "leaf>issuer>...: yes" when verification accepts it

        QTest::newRow("through an intermediate")
            << "viaintermediate" << QStringList{"intermediate"} << QStringList()
            << QStringList{"viaintermediate>intermediate>authority: yes"};
        QTest::newRow("an intermediate that bears the authority's name")
            << "forgedissuer" << QStringList{"forgedintermediate", "authority"} << QStringList()
            << QStringList{"forgedissuer>authority: no",
                           "forgedissuer>forgedintermediate>secondauthority: yes"};
        // Verification would prefer the system's certificate of that name to the path's own.
        QTest::newRow("a system authority that bears the authority's name")
            << "valid" << QStringList() << QStringList{"forgedintermediate"}
            << QStringList{"valid>authority: no", "valid>forgedintermediate: no"};
        QTest::newRow("no trusted authority above")
            << "stranger" << QStringList{"strangerauthority"} << QStringList() << QStringList();
    }

    void paths()
    {
        QFETCH(QString, leaf);
        QFETCH(QStringList, sent);
        QFETCH(QStringList, system);
        QFETCH(QStringList, paths);
        const auto certificates = [this](const QStringList& names) {
            QList<QSslCertificate> list;
            for (const QString& name : names)
                list += QSslCertificate::fromPath(m_certificates.dir() + '/' + name + ".pem");
            return list;
        };
        const QStringList caFile{"authority", "secondauthority"};
        const QStringList names = QStringList{leaf} + sent + system + caFile;
        const QList<QSslCertificate> named = certificates(names);
        const QList<QSslCertificate> authorities = certificates(caFile);
        const QList<QSslCertificate> systemAuthorities = certificates(system);

        QStringList found;
        for (const QList<QSslCertificate>& path : candidatePaths(
                 named.first(), certificates(QStringList{leaf} + sent), systemAuthorities + authorities)) {
            QStringList steps;
            for (const QSslCertificate& certificate : path)
                steps.append(names.value(named.indexOf(certificate)));
            found.append(steps.join('>') +
                         (pathVerifies(path, authorities, systemAuthorities) ? ": yes" : ": no"));
        }

        found.sort();
        paths.sort();
        QCOMPARE(found, paths);
    }

    // A server may send dozens of certificates of one name: the pin's search tries no more links, nor
    // checks more signatures, than its bounds allow, and still finds a short real path among them.
    void aTangleOfNames_data()
    {
        QTest::addColumn<QString>("leaf");     // the server's certificate
        QTest::addColumn<QString>("subject");  // of the 30 certificates it sends after its own
        QTest::addColumn<QString>("issuer");   // ... and the name they are issued in
        QTest::addColumn<QString>("appended"); // a real certificate it sends after them
        QTest::addColumn<bool>("pinned");      // whether the authority's pinned key passes

        const auto row = [](const char* name, const char* leaf, const char* subject, const char* issuer,
                            const char* appended, bool pinned) {
            QTest::newRow(name) << QString(leaf) << QString(subject) << QString(issuer) << QString(appended)
                                << pinned;
        };
        // Each names every other as its issuer, and none leads to an authority: more orderings than any
        // machine could try.
        row("no way out", "viaintermediate", "intermediate", "intermediate", "", false);
        row("the real intermediate after them", "viaintermediate", "intermediate", "intermediate",
            "intermediate", true);
        // Each leads to the pinned authority by its name, so verification would judge every path found.
        row("each in the pinned authority's name", "stranger", "strangerauthority", "authority", "", false);
    }

    void aTangleOfNames()
    {
        QFETCH(QString, leaf);
        QFETCH(QString, subject);
        QFETCH(QString, issuer);
        QFETCH(QString, appended);
        QFETCH(bool, pinned);
        const QList<QSslCertificate> tangle = m_certificates.tangle(subject, issuer, 30);
        QCOMPARE(tangle.size(), 30);
        const QSslCertificate server =
            QSslCertificate::fromPath(m_certificates.dir() + '/' + leaf + ".pem").value(0);
        QList<QSslCertificate> sent = QList<QSslCertificate>{server} + tangle;
        if (!appended.isEmpty())
            sent += QSslCertificate::fromPath(m_certificates.dir() + '/' + appended + ".pem");
        const TlsPolicy tls = m_certificates.trust(m_certificates.keyPin(m_certificates.authorityFile()));

        PathWork work;
        QCOMPARE(tls.peerPinned(server, sent, {}, &work), pinned);

        qInfo("links tried: %d, signatures checked: %d", work.linksTried, work.signaturesChecked);
        QVERIFY2(work.linksTried <= PathWork::MaxLinks, QByteArray::number(work.linksTried).constData());
        QVERIFY2(work.signaturesChecked <= PathWork::MaxSignatures,
                 QByteArray::number(work.signaturesChecked).constData());
    }

    // The key pin is the one openssl computes from the certificate.
    void pinMatchesOpenssl()
    {
        QFile pem(m_certificates.dir() + "/valid.pem");
        QVERIFY(pem.open(QIODevice::ReadOnly));
        const QSslCertificate certificate(pem.readAll());
        QCOMPARE(publicKeyPin(certificate).toBase64(), m_certificates.serverKeyPin(Kind::Valid));
    }
};

QTEST_GUILESS_MAIN(TlsPolicyTest)
#include "tst_tlspolicy.moc"
