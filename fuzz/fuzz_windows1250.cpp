// windows-1250 both ways: every byte string survives decode then encode; every text whose characters
// all have a byte survives encode then decode, and any other text keeps its length in characters.
#include "FuzzCheck.h"
#include "helpdesk/Windows1250.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    const QString decoded = Windows1250::decode(bytes);
    fuzzCheck(decoded.size() == bytes.size(), "one character per byte");
    fuzzCheck(Windows1250::encode(decoded) == bytes, "bytes survive decode then encode");

    // The same bytes read as UTF-8 give texts with characters outside the code page too.
    const QString text = QString::fromUtf8(bytes);
    const QByteArray encoded = Windows1250::encode(text);
    bool encodable = true;
    qsizetype characters = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++characters) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            encodable = false;
            continue;
        }
        // A character is encodable when some byte decodes to it.
        if (c != u'?' && Windows1250::encode(QString(c)) == "?")
            encodable = false;
    }
    fuzzCheck(encoded.size() == characters, "one byte per character");
    if (encodable)
        fuzzCheck(Windows1250::decode(encoded) == text, "an encodable text survives encode then decode");
    return 0;
}
