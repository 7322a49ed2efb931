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
        // HTML in any case, with or without a doctype, is a page, never an ID.
        QTest::newRow("lower-case doctype") << "<!doctype html><p>x" << false;
        QTest::newRow("mixed-case doctype") << "A17 <!DocType html>" << false;
        QTest::newRow("web server's 404 page")
            << "<html>\r\n<head><title>404 Not Found</title></head>\r\n<body>\r\n<center><h1>404 Not "
               "Found</h1></center>\r\n</body>\r\n</html>\r\n"
            << false;
        QTest::newRow("upper-case html element") << "<HTML><BODY>Error</BODY></HTML>" << false;
        QTest::newRow("html element with attributes") << "<html lang=\"cs\">" << false;
        QTest::newRow("the word html") << "html-17" << true;
        QTest::newRow("another element") << "<p>A17</p>" << true;
        // Taken whole: what a helpdesk script ends its answer with belongs to the ID.
        QTest::newRow("trailing line break") << "A17\r\n" << true;
        QTest::newRow("trailing blanks") << "A17  " << true;
        QTest::newRow("NUL") << QString(QStringLiteral("A17") + QChar(0)) << true;
    }

    void connectionIds()
    {
        QFETCH(QString, reply);
        QFETCH(bool, isId);
        QCOMPARE(isConnectionId(reply), isId);
    }

    void visibleIds_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "Novák 17 "
                               << "Novák 17 ";
        QTest::newRow("forged log line") << "A17\r\n10:00:00: Vypnuto"
                                         << "A17\\x0D\\x0A10:00:00: Vypnuto";
        QTest::newRow("NUL and DEL") << QString(QStringLiteral("A") + QChar(0) + QChar(0x7F))
                                     << "A\\x00\\x7F";
        QTest::newRow("C1 control") << QString(QStringLiteral("A") + QChar(0x85)) << "A\\x85";
        QTest::newRow("line separator") << QString(QStringLiteral("A") + QChar(0x2028)) << "A\\u2028";
    }

    void visibleIds()
    {
        QFETCH(QString, id);
        QFETCH(QString, shown);
        QCOMPARE(visibleConnectionId(id), shown);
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
