/*
 * Builds a GET request with one varying header and, in one row, proxy credentials, and checks
 * whether wireBytes() gives bytes at all. Rows with a line-breaking character expect no value; the
 * others expect the header in the bytes exactly as it was set.
 */
#include "http/HttpRequest.h"

#include <QTest>

// The request as it goes on the wire, and the requests that never go.
class HttpRequestTest : public QObject
{
    Q_OBJECT

private slots:
    // A header's name or value holding CR, LF or NUL could end its line early and add headers, or a
    // request, of its own: the request has no bytes then.
    void headersThatWouldEndTheirLine_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArray>("proxyAuthorization");
        QTest::addColumn<bool>("sent");

        // Built from a count and a character, since a plain literal converted to QByteArray would
        // end at the NUL.
        const QByteArray nul(1, '\0');
        QTest::newRow("plain") << QByteArray("User-Agent") << QByteArray("WebPost") << QByteArray() << true;
        QTest::newRow("tab and bytes beyond ASCII")
            << QByteArray("User-Agent") << QByteArray("Web\tPost \xE9") << QByteArray() << true;
        QTest::newRow("CR LF in a value")
            << QByteArray("User-Agent") << QByteArray("WebPost\r\nX-Injected: 1") << QByteArray() << false;
        QTest::newRow("LF in a value")
            << QByteArray("User-Agent") << QByteArray("WebPost\nGET / HTTP/1.1") << QByteArray() << false;
        QTest::newRow("CR in a value")
            << QByteArray("User-Agent") << QByteArray("WebPost\r") << QByteArray() << false;
        QTest::newRow("NUL in a value")
            << QByteArray("User-Agent") << "WebPost" + nul << QByteArray() << false;
        QTest::newRow("CR LF in a name")
            << QByteArray("X-A: 1\r\nX-B") << QByteArray("2") << QByteArray() << false;
        QTest::newRow("NUL in a name") << "X-A" + nul << QByteArray("1") << QByteArray() << false;
        // The header itself is harmless here, so the refusal can come only from the credentials.
        QTest::newRow("CR LF in the proxy's credentials")
            << QByteArray("User-Agent") << QByteArray("WebPost") << QByteArray("Basic eA==\r\nX-Injected: 1")
            << false;
    }

    void headersThatWouldEndTheirLine()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, proxyAuthorization);
        QFETCH(bool, sent);
        HttpRequest request;
        request.method = "GET";
        request.url = QUrl(QStringLiteral("http://helpdesk.example/helpdesk/active_ops.php"));
        request.headers = {{"Connection", "close"}, {name, value}};

        // The first argument is true just for the row that has credentials; the other rows pass
        // false and an empty value.
        const std::optional<QByteArray> bytes =
            request.wireBytes(!proxyAuthorization.isEmpty(), proxyAuthorization);

        // A failed QCOMPARE leaves the method, so the bytes are dereferenced below only when they
        // exist.
        QCOMPARE(bytes.has_value(), sent);
        // The leading CR LF makes the match start at a line's beginning, and the trailing one
        // shows that nothing was added to the value.
        if (sent)
            QVERIFY2(bytes->contains("\r\n" + name + ": " + value + "\r\n"), bytes->constData());
    }
};

QTEST_GUILESS_MAIN(HttpRequestTest)
#include "tst_httprequest.moc"
