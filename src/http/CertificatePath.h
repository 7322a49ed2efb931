#pragma once

#include <QList>
#include <QSslCertificate>

// The paths from a server's certificate up to a trusted authority, as verification would take them. A
// server may send any certificates it likes after its own; only those that really issued it, link by
// link up to an authority we trust, speak for it.

// The work of finding and judging paths. A server chooses what it sends, so the search is bounded by the
// work it does, never by what it finds: some thirty certificates of one name hold more orderings than any
// machine could try.
struct PathWork
{
    static constexpr int MaxPathLength = 8; // far more than any real chain needs
    static constexpr int MaxLinks = 4096;   // enough for a short path among dozens of one name
    static constexpr int MaxPaths = 16;
    // Verification checks a signature for each link of each path it judges.
    static constexpr int MaxSignatures = MaxPaths * (MaxPathLength - 1);

    int linksTried = 0;        // certificates tried as the next link of a path
    int signaturesChecked = 0; // by verification, of the paths it judged
};

// Paths from `leaf` (first) to one of `anchors` (last) whose certificates each name the next as issuer,
// taken from `sent` and `anchors`, shortest first; the names alone, so verification must still judge each
// path. At most PathWork::MaxPaths of them, found with at most PathWork::MaxLinks links tried; `work`, when
// given, counts the links.
QList<QList<QSslCertificate>> candidatePaths(const QSslCertificate& leaf, const QList<QSslCertificate>& sent,
                                             const QList<QSslCertificate>& anchors, PathWork* work = nullptr);

// Whether `path` holds as it stands: each certificate signed by the next and valid now, the last one
// trusted by the system or one of `authorities` (CA_FILE, which the system's verification does not know).
// A system authority that bears the name of a certificate on the path with another key could stand in
// for it unseen, so such a path is not taken.
bool pathVerifies(const QList<QSslCertificate>& path, const QList<QSslCertificate>& authorities,
                  const QList<QSslCertificate>& systemAuthorities);
