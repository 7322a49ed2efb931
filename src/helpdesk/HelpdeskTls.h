#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStringList>

struct PathWork;

// How https exchanges are verified: the system's authorities and the host name always, TLS 1.2 at least,
// plus the authorities of CA_FILE and the key pins of PIN_SHA256. There is deliberately no way to turn
// verification off.
struct HelpdeskTls
{
    QList<QSslCertificate> authorities; // trusted in addition to the system's
    QList<QByteArray> pins; // SHA-256 digests of SubjectPublicKeyInfo; one must be on the verified path
    QStringList problems;   // start-up log lines about the settings; the rest still applies

    // Takes the authorities from caPem, the text of the file caFile (none when caFile is empty; the caller
    // reads the file and says when it could not), and the comma-separated base64 pins. A file without a
    // certificate adds no authority; a pin that is not a SHA-256 digest is kept, so it matches nothing.
    static HelpdeskTls load(const QString& caFile, const QByteArray& caPem, const QString& pinsText);

    QSslConfiguration configuration() const;
    // Whether a pinned key is the server's own (leaf) or that of an issuer on a path from it that
    // verification accepts, up to a trusted authority: the system's or ours. Of what the server sent
    // (`sent`), a certificate counts only on such a path. True when nothing is pinned. It may verify
    // certificates, at some milliseconds each, within the bounds of PathWork; `work`, when given, counts
    // what it did.
    bool peerPinned(const QSslCertificate& leaf, const QList<QSslCertificate>& sent,
                    const QList<QSslCertificate>& systemAuthorities, PathWork* work = nullptr) const;
};

// SHA-256 of the certificate's SubjectPublicKeyInfo.
QByteArray publicKeyPin(const QSslCertificate& certificate);
