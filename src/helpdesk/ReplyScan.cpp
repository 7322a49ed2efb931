#include "ReplyScan.h"

#include <string_view>

namespace {

// Position just past the first `marker` at or after `start`, or -1.
qsizetype endOfMarker(const QByteArray& body, const QByteArray& marker, qsizetype start)
{
    if (marker.isEmpty())
        return -1;
    // string_view's find looks for the first byte with memchr: over megabytes of body it runs several
    // times faster than QByteArray::indexOf or memmem.
    const std::string_view haystack(body.constData(), static_cast<size_t>(body.size()));
    const size_t at = haystack.find(std::string_view(marker.constData(), static_cast<size_t>(marker.size())),
                                    static_cast<size_t>(start));
    return at == std::string_view::npos ? -1 : static_cast<qsizetype>(at) + marker.size();
}

} // namespace

ScannedBytes scanReply(const QByteArray& body, const QByteArray& first, const QByteArray& from,
                       const QByteArray& to)
{
    const qsizetype afterFirst = endOfMarker(body, first, 0);
    if (afterFirst < 0)
        return {};
    const qsizetype textStart = endOfMarker(body, from, afterFirst);
    if (textStart < 0)
        return {};
    const qsizetype afterTo = endOfMarker(body, to, textStart);
    if (afterTo < 0)
        return {};
    const qsizetype textEnd = afterTo - to.size();
    return {true, body.mid(textStart, textEnd - textStart)};
}
