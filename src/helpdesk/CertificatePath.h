#pragma once

#include <QList>
#include <QSslCertificate>

// The paths from a server's certificate up to a trusted authority, as verification would take them. A
// server may send any certificates it likes after its own; only those that really issued it, link by
// link up to an authority we trust, speak for it.

// Every path from `leaf` (first) to one of `anchors` (last) whose certificates each name the next as
// issuer, taken from `sent` and `anchors`; the names alone, so verification must still judge each path.
QList<QList<QSslCertificate>> candidatePaths(const QSslCertificate& leaf, const QList<QSslCertificate>& sent,
                                             const QList<QSslCertificate>& anchors);

// Whether `path` holds as it stands: each certificate signed by the next and valid now, the last one
// trusted by the system or one of `authorities` (CA_FILE, which the system's verification does not know).
// A system authority that bears the name of a certificate on the path with another key could stand in
// for it unseen, so such a path is not taken.
bool pathVerifies(const QList<QSslCertificate>& path, const QList<QSslCertificate>& authorities,
                  const QList<QSslCertificate>& systemAuthorities);
