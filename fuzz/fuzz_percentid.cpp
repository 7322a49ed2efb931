// The ID in the confirmation URL: whatever the ID holds, the URL is the fixed prefix and escaped
// bytes that decode to the ID's windows-1250 bytes; the bare encoder round-trips in both space forms.
#include "FuzzCheck.h"
#include "helpdesk/HelpdeskEndpoints.h"
#include "helpdesk/PercentEncoding.h"
#include "helpdesk/Windows1250.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    using PercentEncoding::Space;
    for (const Space space : {Space::Percent, Space::Plus}) {
        const QByteArray escaped = PercentEncoding::encode(bytes, space);
        bool ok = false;
        fuzzCheck(percentDecoded(escaped, space == Space::Plus, &ok) == bytes && ok,
                  "bytes survive escaping");
        fuzzCheck(space == Space::Plus || !escaped.contains('+'), "no '+' in a URL's escapes");
    }

    // The ID as a reply gives it (windows-1250) and as any text (UTF-8, with characters outside it).
    for (const QString& id : {Windows1250::decode(bytes), QString::fromUtf8(bytes)}) {
        const QString url = HelpdeskEndpoints::confirmationUrl(
            HelpdeskSite::parse(QStringLiteral("hd.example")), QStringLiteral("/p/"), id);
        const QString prefix = QStringLiteral("http://hd.example/p/request_confirm.php?id=");
        fuzzCheck(url.startsWith(prefix), "the URL keeps its prefix");
        const QByteArray query = url.mid(prefix.size()).toLatin1();
        for (const char c : query) {
            const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                               QByteArray("-._~%").contains(c);
            fuzzCheck(plain, "the ID holds only unreserved characters and escapes");
        }
        bool ok = false;
        fuzzCheck(percentDecoded(query, false, &ok) == Windows1250::encode(id) && ok,
                  "the ID's bytes survive");
    }
    return 0;
}
