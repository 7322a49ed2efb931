#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStringList>

struct PathWork;

// How https connections are verified: the system's authorities and the host name always, TLS 1.2 at least,
// plus authorities of our own and public-key pins. There is deliberately no way to turn verification off.
struct TlsPolicy
{
    QList<QSslCertificate> authorities; // trusted in addition to the system's
    QList<QByteArray> pins;    // SHA-256 digests of SubjectPublicKeyInfo; one must be on the verified path
    QStringList malformedPins; // as written, those that are no SHA-256 digest in base64

    // Takes the authorities from caPem (PEM text, possibly empty) and the comma-separated base64 pins. A pin
    // that is not a SHA-256 digest is kept, so it matches nothing, and listed in malformedPins.
    static TlsPolicy load(const QByteArray& caPem, const QString& pinsText);

    // Verification as above, and no session kept between connections: each does a full handshake.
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
