// The development server's form decoding as its routes use it: form bodies in windows-1250 (the
// client's) and UTF-8 (the console's), and the confirmation query. What decodes re-encodes with the
// client's encoder to the same fields, and every ID the client puts in a URL reaches the server intact.
#include "FormDecoder.h"
#include "FuzzCheck.h"
#include "helpdesk/FormEncoding.h"
#include "helpdesk/HelpdeskEndpoints.h"
#include "helpdesk/Windows1250.h"

#include <QUrl>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);

    const FormDecodeResult form = FormDecoder::decode(bytes, "windows-1250");
    fuzzCheck(form.ok == form.error.isEmpty(), "an error exactly when decoding failed");
    if (form.ok) {
        FormFields fields;
        for (const auto& field : form.fields)
            fields.append({field.first, field.second});
        const FormDecodeResult again = FormDecoder::decode(encodeForm(fields), "windows-1250");
        fuzzCheck(again.ok, "the client's encoding of decoded fields decodes");
        fuzzCheck(again.fields == form.fields, "the client's encoding of decoded fields decodes to them");
    }
    const FormDecodeResult console = FormDecoder::decode(bytes, "UTF-8");
    fuzzCheck(console.ok == console.error.isEmpty(), "an error exactly when decoding failed");

    // The confirmation script reads the ID from the URL's query as the server sees it.
    QUrl url(QStringLiteral("http://hd.example/p/request_confirm.php"));
    url.setQuery(QString::fromLatin1(bytes));
    const FormDecodeResult query =
        FormDecoder::decode(url.query(QUrl::FullyEncoded).toLatin1(), "windows-1250");
    if (query.ok)
        FormDecoder::value(query.fields, QStringLiteral("id"));

    const QString id = Windows1250::decode(bytes);
    const QUrl confirmation(HelpdeskEndpoints::confirmationUrl(
        HelpdeskSite::parse(QStringLiteral("hd.example")), QStringLiteral("/p/"), id));
    const FormDecodeResult sent =
        FormDecoder::decode(confirmation.query(QUrl::FullyEncoded).toLatin1(), "windows-1250");
    if (sent.ok) {
        bool present = false;
        fuzzCheck(FormDecoder::value(sent.fields, QStringLiteral("id"), &present) == id && present,
                  "the server reads the ID the client sent");
    }
    return 0;
}
