/*
 * Checks the Windows-1250 encoder and decoder in two ways: against bytes written out by hand, and
 * against the system's converter for the 256 byte values and the BMP without its surrogates. The
 * encoder's rule for a character without a byte is "?", while the system's converter may answer
 * otherwise, so its answers are first brought to that rule. A last case decodes and encodes again.
 */
#include "helpdesk/Windows1250.h"
#include "SystemWindows1250.h"

#include <QTest>

class Windows1250Test : public QObject
{
    Q_OBJECT

private slots:
    void encode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii") << "A17 &=+%" << QByteArray("A17 &=+%");
        QTest::newRow("czech") << "Příliš žluťoučký kůň"
                               << QByteArray("P\xF8\xED\x6Ci\x9A \x9Elu\x9Do\x75\xE8\x6B\xFD k\xF9\xF2");
        QTest::newRow("euro sign") << "€" << QByteArray("\x80");
        QTest::newRow("unencodable becomes ?") << "a中b" << QByteArray("a?b");
        QTest::newRow("one ? for a character beyond the BMP") << "x😀y" << QByteArray("x?y");
        // The "a" keeps the two halves apart, so they form no pair and each gives a "?" of its
        // own.
        QTest::newRow("lone surrogates") << QString(QChar(0xD83D)) + "a" + QChar(0xDE00) << QByteArray("?a?");
        QTest::newRow("a real 0x1A stays") << QString(QChar(0x1a)) + "中" << QByteArray("\x1a?");
        QTest::newRow("empty") << "" << QByteArray();
    }

    void encode()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(Windows1250::encode(text), bytes);
    }

    void everyByteDecodesToOneCharacter()
    {
        QByteArray all;
        // The counter is an int because an 8-bit one would never reach 256.
        for (int byte = 0; byte < 256; ++byte)
            all += char(byte);
        const QString text = Windows1250::decode(all);
        QCOMPARE(text.size(), 256);
        // With one character per byte, the index into the text is the byte's value.
        QCOMPARE(text.mid(0xF8, 1), QStringLiteral("ř"));
        QCOMPARE(text.mid(0x9E, 1), QStringLiteral("ž"));
    }

    // Our table against the system's converter, every byte and every character of the BMP.
    void everyByteDecodesAsTheSystemConverterDoes()
    {
        QByteArray all;
        for (int byte = 0; byte < 256; ++byte)
            all += char(byte);
        QCOMPARE(Windows1250::decode(all), SystemWindows1250::decode(all));
    }

    void everyCharacterEncodesAsTheSystemConverterDoes()
    {
        QString all;
        QByteArray expected;
        // A 16-bit counter would wrap from 0xFFFF to 0 and the loop would not end.
        for (char32_t code = 0; code < 0x10000; ++code) {
            // In the joined text 0xDBFF and 0xDC00 would stand side by side and form a pair,
            // giving one "?" for two units.
            if (QChar::isSurrogate(code))
                continue;
            const QChar character{char16_t(code)};
            all += character;
            const QByteArray byte = SystemWindows1250::encode(QStringView(&character, 1));
            // ICU marks an unencodable character with 0x1A and drops one that is invisible; Windows
            // gives "?". All are "?" for us.
            const bool unencodable = byte.isEmpty() || (byte == "\x1a" && code != 0x1a);
            expected += unencodable ? QByteArray("?") : byte;
        }
        QCOMPARE(Windows1250::encode(all), expected);
    }

    void aDecodedTextEncodesBack()
    {
        const QByteArray bytes("\x8A\x8D\x8E\x9A\x9D\x9E\xC8\xCF\xD8\xE8\xEF\xF8 text");
        QCOMPARE(Windows1250::encode(Windows1250::decode(bytes)), bytes);
    }
};

QTEST_GUILESS_MAIN(Windows1250Test)
#include "tst_windows1250.moc"
