// The form encoder against a decoder of its own: fields are the input's windows-1250 text split at
// NUL bytes (name, value, name, ...); the body decodes back to the same fields.
#include "FuzzCheck.h"
#include "helpdesk/FormEncoding.h"
#include "helpdesk/Windows1250.h"

// Turns the input into fields, encodes them, checks the body's alphabet, then splits the body on
// '&' and '=' and decodes each half with percentDecoded. Comparing decoded text with the decoded
// input, rather than raw bytes, makes the encoder answer only for characters that windows-1250
// decoding produced.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    FormFields fields;
    // Splitting an empty array gives one empty part, which would become a nameless field instead
    // of no fields.
    if (!bytes.isEmpty()) {
        const QList<QByteArray> parts = bytes.split('\0');
        for (qsizetype i = 0; i < parts.size(); i += 2) {
            // An odd last part is a name with an empty value: a, b, c gives (a, b) and (c, empty).
            const QByteArray value = i + 1 < parts.size() ? parts[i + 1] : QByteArray();
            fields.append({Windows1250::decode(parts[i]), Windows1250::decode(value)});
        }
    }

    const QByteArray body = encodeForm(fields);
    for (const char c : body) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           QByteArray("-._~+%&=").contains(c);
        fuzzCheck(plain, "the body holds only unreserved characters, escapes and separators");
    }

    FormFields decoded;
    if (!body.isEmpty()) {
        for (const QByteArray& pair : body.split('&')) {
            // The first '=' separates, so an unescaped one inside a name would shift the split and
            // fail the name comparison.
            const qsizetype equals = pair.indexOf('=');
            fuzzCheck(equals >= 0, "every pair has '='");
            bool nameOk = false;
            bool valueOk = false;
            const QByteArray name = percentDecoded(pair.left(equals), true, &nameOk);
            const QByteArray value = percentDecoded(pair.mid(equals + 1), true, &valueOk);
            fuzzCheck(nameOk && valueOk, "escapes are whole");
            decoded.append({Windows1250::decode(name), Windows1250::decode(value)});
        }
    }
    // Checked before the loop, which indexes both lists by the same position.
    fuzzCheck(decoded.size() == fields.size(), "as many pairs as fields");
    for (qsizetype i = 0; i < fields.size(); ++i) {
        fuzzCheck(decoded[i].Name == fields[i].Name, "names survive");
        fuzzCheck(decoded[i].Value == fields[i].Value, "values survive");
    }
    return 0;
}
