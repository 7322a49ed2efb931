/*
 * Checks the search that takes the bytes between two markers out of a reply, starting only after a
 * first marker. Each row of scan_data gives a body and three markers, and scan compares both the
 * found flag and the text, so a failed search must also leave the text empty.
 */
#include "helpdesk/ReplyScan.h"

#include <QTest>

class ReplyScanTest : public QObject
{
    Q_OBJECT

private slots:
    void scan_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QByteArray>("text");
        // The 1 stands before <a> and is passed over; the search then stops at the first match, so
        // the result is 2 and not 3.
        QTest::newRow("first from after first")
            << QByteArray("x<b>1</b><a>y<b>2</b>z<b>3</b>") << QByteArray("<a>") << QByteArray("<b>")
            << QByteArray("</b>") << true << QByteArray("2");
        // An empty value still counts as found; only the flag tells it from a missing one.
        QTest::newRow("empty between") << QByteArray("<a><b></b>") << QByteArray("<a>") << QByteArray("<b>")
                                       << QByteArray("</b>") << true << QByteArray();
        QTest::newRow("case-sensitive") << QByteArray("<A><b>2</b>") << QByteArray("<a>") << QByteArray("<b>")
                                        << QByteArray("</b>") << false << QByteArray();
        QTest::newRow("before the first marker")
            << QByteArray("<b>2</b><a>") << QByteArray("<a>") << QByteArray("<b>") << QByteArray("</b>")
            << false << QByteArray();
        QTest::newRow("no end marker") << QByteArray("<a><b>2") << QByteArray("<a>") << QByteArray("<b>")
                                       << QByteArray("</b>") << false << QByteArray();
        // Each marker needs an occurrence of its own. The body has two and the search needs three,
        // so nothing is found.
        QTest::newRow("markers do not overlap")
            << QByteArray("<x>2<x>") << QByteArray("<x>") << QByteArray("<x>") << QByteArray("<x>") << false
            << QByteArray();
        // The bars at 0, 2 and 4 serve as first, from and to, which leaves b.
        QTest::newRow("same marker thrice") << QByteArray("|a|b|c|") << QByteArray("|") << QByteArray("|")
                                            << QByteArray("|") << true << QByteArray("b");
        // The lengths 21 and 11 are given because the data holds a zero byte, where a plain C
        // string would end.
        QTest::newRow("bytes untouched")
            << QByteArray("<a><b>\xF8 &amp;\r\n\0x</b>", 21) << QByteArray("<a>") << QByteArray("<b>")
            << QByteArray("</b>") << true << QByteArray("\xF8 &amp;\r\n\0x", 11);
        // A plain search matches an empty marker at once and would return 2 here, so empty markers
        // have to be refused.
        QTest::newRow("empty first") << QByteArray("<a><b>2</b>") << QByteArray() << QByteArray("<b>")
                                     << QByteArray("</b>") << false << QByteArray();
        QTest::newRow("empty from") << QByteArray("<a><b>2</b>") << QByteArray("<a>") << QByteArray()
                                    << QByteArray("</b>") << false << QByteArray();
        QTest::newRow("empty to") << QByteArray("<a><b>2</b>") << QByteArray("<a>") << QByteArray("<b>")
                                  << QByteArray() << false << QByteArray();
        QTest::newRow("empty body") << QByteArray() << QByteArray("<a>") << QByteArray("<b>")
                                    << QByteArray("</b>") << false << QByteArray();
    }

    void scan()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(bool, found);
        QFETCH(QByteArray, text);
        const ScannedBytes result = scanReply(body, first, from, to);
        QCOMPARE(result.found, found);
        QCOMPARE(result.text, text);
    }
};

QTEST_GUILESS_MAIN(ReplyScanTest)
#include "tst_replyscan.moc"
