/*
 * Checks how a full http URL is put together from a server text, a port number and an action path.
 * Every row of build_data runs through build, which compares the whole URL, so brackets, port and
 * slashes count too.
 */
#include "helpdesk/PostUrl.h"

#include <QTest>

class PostUrlTest : public QObject
{
    Q_OBJECT

private slots:
    void build_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("url");
        QTest::newRow("host") << "H" << 0 << "/helpdesk/request_add.php"
                              << "http://H/helpdesk/request_add.php";
        // Port 0 means none is given, so the 8080 in the server text stays.
        QTest::newRow("host:port keeps its port") << "H:8080" << 0 << "/a.php"
                                                  << "http://H:8080/a.php";
        QTest::newRow("port given") << "H" << 8080 << "/a.php"
                                    << "http://H:8080/a.php";
        // The given port takes the place of the written one: H:1 with 8080 becomes H:8080, not
        // H:1:8080.
        QTest::newRow("port given replaces") << "H:1" << 8080 << "/a.php"
                                             << "http://H:8080/a.php";
        QTest::newRow("IPv6 with port") << "[::1]:1" << 8080 << "/a.php"
                                        << "http://[::1]:8080/a.php";
        // The colons inside the brackets belong to the address; splitting at the last one would
        // cut ::1 apart.
        QTest::newRow("IPv6") << "[::1]" << 8080 << "/a.php"
                              << "http://[::1]:8080/a.php";
        QTest::newRow("path verbatim") << "H" << 0 << "/hdrequest_add.php?x=1"
                                       << "http://H/hdrequest_add.php?x=1";
        // A slash is put in, or the path would run into the port as 8080request_add.php.
        QTest::newRow("empty prefix stays on the host") << "H:8080" << 0 << "request_add.php"
                                                        << "http://H:8080/request_add.php";
        QTest::newRow("prefix without leading slash") << "H" << 0 << "hd/request_add.php"
                                                      << "http://H/hd/request_add.php";
    }

    void build()
    {
        QFETCH(QString, server);
        QFETCH(int, port);
        QFETCH(QString, action);
        QFETCH(QString, url);
        QCOMPARE(postUrl(server, port, action), url);
    }
};

QTEST_GUILESS_MAIN(PostUrlTest)
#include "tst_posturl.moc"
