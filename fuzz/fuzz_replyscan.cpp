// The reply scan against a plain search: the first three bytes give the markers' lengths (0 to 7),
// the markers follow, the rest is the body.
#include "FuzzCheck.h"
#include "helpdesk/ReplyScan.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t at = 3;
    std::string markers[3];
    for (int i = 0; i < 3; ++i) {
        // Clamping to what is left keeps "at" within the input, so both substr calls stay valid.
        // Five bytes asking for lengths 4, 1 and 1 give markers of 2, 0 and 0 bytes and an empty
        // body.
        const size_t length = std::min<size_t>(data[i] % 8, input.size() - at);
        markers[i] = input.substr(at, length);
        at += length;
    }
    const std::string body = input.substr(at);

    bool found = false;
    std::string text;
    // An empty marker counts as not found, though a plain find would match it at once.
    if (!markers[0].empty() && !markers[1].empty() && !markers[2].empty()) {
        const size_t first = body.find(markers[0]);
        // Each search starts after the previous marker, so markers cannot overlap. With "<", "=",
        // ">" and the body "<k=v>" the positions are 0, 2 and 4, and the text is "v".
        const size_t from =
            first == std::string::npos ? first : body.find(markers[1], first + markers[0].size());
        const size_t to = from == std::string::npos ? from : body.find(markers[2], from + markers[1].size());
        if (to != std::string::npos) {
            found = true;
            text = body.substr(from + markers[1].size(), to - from - markers[1].size());
        }
    }

    // The explicit length keeps NUL bytes, which a conversion from a C string would stop at.
    const auto bytes = [](const std::string& s) {
        return QByteArray(s.data(), qsizetype(s.size()));
    };
    const ScannedBytes scanned =
        scanReply(bytes(body), bytes(markers[0]), bytes(markers[1]), bytes(markers[2]));
    fuzzCheck(scanned.found == found, "found as a plain search finds");
    fuzzCheck(scanned.text == bytes(text), "the text between the markers");
    return 0;
}
