#include "control/ConnectionIdRules.h"

#include <QTest>

// What a reply must look like before the program shows, polls and withdraws it as an ID, or passes it
// on to the remote-control server.
class ConnectionIdRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void connectionIds_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("isId");
        QTest::newRow("plain") << "A17" << true;
        QTest::newRow("with spaces and diacritics") << "Novák 17" << true;
        QTest::newRow("longest") << QString(MaxConnectionIdLength, QLatin1Char('x')) << true;
        QTest::newRow("one too long") << QString(MaxConnectionIdLength + 1, QLatin1Char('x')) << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("html page") << "<!DOCTYPE html><p>x" << false;
        QTest::newRow("line feed") << "A17\n" << false;
        QTest::newRow("carriage return") << "A\r17" << false;
        QTest::newRow("NUL") << QString(QStringLiteral("A17") + QChar(0)) << false;
        QTest::newRow("C1 control") << QString(QStringLiteral("A") + QChar(0x85)) << false;
        QTest::newRow("line separator")
            << QString(QStringLiteral("A") + QChar(0x2028) + QStringLiteral("17")) << false;
    }

    void connectionIds()
    {
        QFETCH(QString, reply);
        QFETCH(bool, isId);
        QCOMPARE(isConnectionId(reply), isId);
    }

    void operatorAnswers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("safe");
        QTest::newRow("parameters") << "ok;10.0.0.1::5501" << true;
        QTest::newRow("long") << QString(5000, QLatin1Char('p')) << true;
        QTest::newRow("NUL cuts nothing short")
            << QString(QStringLiteral("ok;10.0.0.1") + QChar(0) + QStringLiteral("::1")) << false;
        QTest::newRow("tab") << "ok;\t10.0.0.1" << false;
    }

    void operatorAnswers()
    {
        QFETCH(QString, answer);
        QFETCH(bool, safe);
        QCOMPARE(isSafeOperatorAnswer(answer), safe);
    }
};

QTEST_GUILESS_MAIN(ConnectionIdRulesTest)
#include "tst_connectionidrules.moc"
