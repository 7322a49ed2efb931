// The development server's reading of a request head: whatever arrives, a head is either refused or
// names a method, a target and one unambiguous body length.
#include "FuzzCheck.h"
#include "HttpHead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text = fuzzBytes(data, size);
    const HttpHead head = HttpHead::parse(text);
    if (head.error)
        return 0;
    fuzzCheck(!head.method.isEmpty(), "an accepted head has a method");
    fuzzCheck(!head.target.isEmpty(), "an accepted head has a target");
    fuzzCheck(head.contentLength >= 0, "a body length is never negative");
    fuzzCheck(!(head.chunked && head.contentLength > 0), "chunked or a length, never both");
    fuzzCheck(HttpHead::parse(text).contentLength == head.contentLength, "the same bytes read the same");
    return 0;
}
