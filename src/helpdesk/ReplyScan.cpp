#include "ReplyScan.h"

namespace {

// Position just past the first `marker` at or after `start`, or -1.
qsizetype endOfMarker(const QByteArray& body, const QByteArray& marker, qsizetype start)
{
    if (marker.isEmpty())
        return -1;
    const qsizetype at = body.indexOf(marker, start);
    return at < 0 ? -1 : at + marker.size();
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
