/*
 * Checks that wireUrl() turns a text into a valid QUrl whose encoded form is the expected bytes:
 * escapes already there stay, apart from those of unreserved characters, and what a URL cannot
 * hold is escaped.
 */
#include "helpdesk/WireUrl.h"

#include <QTest>

class WireUrlTest : public QObject
{
    Q_OBJECT

private slots:
    void encoded_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("plain") << "http://h/helpdesk/active_ops.php"
                               << QByteArray("http://h/helpdesk/active_ops.php");
        // Decoding %2541 once gives %41 and twice gives A, so a round of decoding too many would
        // show here.
        QTest::newRow("escapes kept") << "http://h:8080/c.php?id=%26%23%2F%20%F8%2541"
                                      << QByteArray("http://h:8080/c.php?id=%26%23%2F%20%F8%2541");
        QTest::newRow("query separators kept")
            << "http://h/c.php?a=1&b=2;c" << QByteArray("http://h/c.php?a=1&b=2;c");
        QTest::newRow("space") << "http://h/p a?x=y z" << QByteArray("http://h/p%20a?x=y%20z");
        // UTF-8 would make two escapes of the letter, %C5%99 instead of %F8.
        QTest::newRow("windows-1250 bytes") << "http://h/ř?x=ž" << QByteArray("http://h/%F8?x=%9E");
        // Neither % has two hex digits after it, so each is a character to escape.
        QTest::newRow("a lone %") << "http://h/50%?x=%4" << QByteArray("http://h/50%25?x=%254");
        QTest::newRow("forbidden characters")
            << "http://h/a\"<>\\^`{|}" << QByteArray("http://h/a%22%3C%3E%5C%5E%60%7B%7C%7D");
        // Qt writes escapes of letters, digits and -._~ as the characters; servers treat both alike.
        QTest::newRow("unreserved escapes normalised") << "http://h/%41%7e" << QByteArray("http://h/A~");
    }

    void encoded()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, encoded);
        const QUrl url = wireUrl(text);
        // Comes first because an invalid QUrl encodes to nothing, which would hide the reason.
        QVERIFY2(url.isValid(), qPrintable(url.errorString()));
        QCOMPARE(url.toEncoded(), encoded);
    }
};

QTEST_GUILESS_MAIN(WireUrlTest)
#include "tst_wireurl.moc"
