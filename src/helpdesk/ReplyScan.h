#pragma once

#include <QByteArray>

// What the scan of a reply body finds, still as the body's bytes.
struct ScannedBytes
{
    bool found = false;
    QByteArray text;
};

// Finds `first`, then `from` after it, then `to` after that, byte for byte and case-sensitively; the
// text is what stands between `from` and `to`. An empty marker never matches.
ScannedBytes scanReply(const QByteArray& body, const QByteArray& first, const QByteArray& from,
                       const QByteArray& to);
