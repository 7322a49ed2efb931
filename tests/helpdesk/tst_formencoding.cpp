/*
 * Checks encodeForm() from two sides. Fixed rows pin the exact bytes, which a decoder alone could
 * not do, since it would take %20 as readily as "+" for a space. The round trip sends values
 * through a decoder written here independently of the encoder, and shows that separators inside
 * names or values neither split nor shift the fields.
 */
#include "helpdesk/FormEncoding.h"
#include "SystemWindows1250.h"

#include <QTest>

namespace {

// Returns -1 for anything but a hex digit, which lets the decoder tell an escape from a plain "%".
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// A form decoder as servers have it: split on "&" and the first "=", "+" is a space, %XX a byte;
// the bytes are read as windows-1250.
FormFields referenceDecode(const QByteArray& body)
{
    // Collects bytes first and decodes the whole part at the end, because an escape stands for a
    // byte, not for a character.
    const auto unescape = [](const QByteArray& part) {
        QByteArray bytes;
        for (qsizetype i = 0; i < part.size(); ++i) {
            if (part[i] == '+') {
                bytes += ' ';
            } else if (part[i] == '%' && i + 2 < part.size() && hexValue(part[i + 1]) >= 0 &&
                       hexValue(part[i + 2]) >= 0) {
                // For "%F8" this is 15 * 16 + 8 = 248, the byte of "ř".
                bytes += char(hexValue(part[i + 1]) * 16 + hexValue(part[i + 2]));
                // Steps over both digits so that they are not read again: "%2541" gives "%41", not
                // "A".
                i += 2;
            } else {
                bytes += part[i];
            }
        }
        return SystemWindows1250::decode(bytes);
    };
    FormFields fields;
    // split() on an empty array returns one empty element, which would come out as a field where
    // there was none.
    if (body.isEmpty())
        return fields;
    for (const QByteArray& pair : body.split('&')) {
        // Splitting comes before unescaping, so an encoded %26 or %3D stays part of its value.
        // Only the first "=" counts: "a=b=c" has the value "b=c".
        const qsizetype equals = pair.indexOf('=');
        fields.append(
            {unescape(pair.left(equals)), unescape(equals < 0 ? QByteArray() : pair.mid(equals + 1))});
    }
    return fields;
}

} // namespace

class FormEncodingTest : public QObject
{
    Q_OBJECT

private slots:
    void encode_data()
    {
        QTest::addColumn<FormFields>("fields");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("space and &") << FormFields{{"a", "x y"}, {"b", "1&2"}} << QByteArray("a=x+y&b=1%262");
        QTest::newRow("two spaces") << FormFields{{"a", "x  y"}} << QByteArray("a=x++y");
        // The "%" of the value must become %25, or a decoder would read the typed "%41" as "A".
        QTest::newRow("plus, equals, %41")
            << FormFields{{"a", "1+1=2 %41"}} << QByteArray("a=1%2B1%3D2+%2541");
        // One windows-1250 byte; UTF-8 would give the two bytes %C5%99.
        QTest::newRow("ř as its byte") << FormFields{{"jmeno", "ř"}} << QByteArray("jmeno=%F8");
        QTest::newRow("organisation")
            << FormFields{{"firma", "Novák & syn"}} << QByteArray("firma=Nov%E1k+%26+syn");
        QTest::newRow("unreserved kept") << FormFields{{"v", "aZ09-._~"}} << QByteArray("v=aZ09-._~");
        QTest::newRow("controls and slashes")
            << FormFields{{"v", "a/b\r\n\x01"}} << QByteArray("v=a%2Fb%0D%0A%01");
        QTest::newRow("names are encoded too") << FormFields{{"a b&", "c"}} << QByteArray("a+b%26=c");
        // The "=" is kept even with nothing on either side, so the field is not lost.
        QTest::newRow("empty name and value") << FormFields{{"", ""}, {"c", "d"}} << QByteArray("=&c=d");
        QTest::newRow("empty value last")
            << FormFields{{"a", "1"}, {"poznamka", ""}} << QByteArray("a=1&poznamka=");
        QTest::newRow("no fields") << FormFields{} << QByteArray();
        // The character has no byte in windows-1250 and becomes "?", itself escaped as %3F. The
        // value is lost, so such text has no place in the round trip below.
        QTest::newRow("unencodable") << FormFields{{"a", "中"}} << QByteArray("a=%3F");
    }

    void encode()
    {
        QFETCH(FormFields, fields);
        QFETCH(QByteArray, body);
        QCOMPARE(encodeForm(fields), body);
    }

    void aFormDecoderGetsBackTheValues_data()
    {
        QTest::addColumn<FormFields>("fields");
        QTest::newRow("request") << FormFields{{"ip", "10.0.0.5"},
                                               {"jmeno", "Jan Novák"},
                                               {"firma", "Novák & syn"},
                                               {"jazyk", "cz"},
                                               {"verze", "5.2+"},
                                               {"organizace", "a=b%41&c"},
                                               {"licence", "ŘÍZENÍ #1/2"},
                                               {"system", "Debian GNU/Linux 12"},
                                               {"poznamka", ""}};
        // Two fields share the empty name; they must stay separate and in order.
        QTest::newRow("empty ones") << FormFields{{"", ""}, {"", "x"}, {"y", ""}};
        // Includes the bytes to which windows-1250 assigns no character, so encoder and decoder
        // have to agree on those as well. Byte 0 is left out.
        QTest::newRow("every byte") << [] {
            QString value;
            for (int byte = 1; byte < 256; ++byte)
                value += SystemWindows1250::decode(QByteArray(1, char(byte)));
            return FormFields{{"v", value}};
        }();
    }

    void aFormDecoderGetsBackTheValues()
    {
        QFETCH(FormFields, fields);
        const FormFields decoded = referenceDecode(encodeForm(fields));
        // A failed QCOMPARE leaves the function, so the loop below never indexes past the end of
        // `decoded`.
        QCOMPARE(decoded.size(), fields.size());
        for (qsizetype i = 0; i < fields.size(); ++i) {
            QCOMPARE(decoded[i].Name, fields[i].Name);
            QCOMPARE(decoded[i].Value, fields[i].Value);
        }
    }
};

QTEST_GUILESS_MAIN(FormEncodingTest)
#include "tst_formencoding.moc"
