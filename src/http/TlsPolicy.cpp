#include "TlsPolicy.h"

#include "CertificatePath.h"

#include <QCryptographicHash>
#include <QSslKey>
#include <QSslSocket>

#include <algorithm>

TlsPolicy TlsPolicy::load(const QByteArray& caPem, const QString& pinsText)
{
    TlsPolicy policy;
    // No certificate parsed without a need: that would load the TLS library at start-up.
    if (!caPem.isEmpty())
        policy.authorities = QSslCertificate::fromData(caPem, QSsl::Pem);
    const QStringList pins = pinsText.split(u',', Qt::SkipEmptyParts);
    for (const QString& text : pins) {
        const QString pin = text.trimmed();
        const auto decoded =
            QByteArray::fromBase64Encoding(pin.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || decoded.decoded.size() != 32)
            policy.malformedPins.append(pin);
        // Kept even when malformed: a pin that was meant must never widen what is trusted.
        policy.pins.append(decoded ? decoded.decoded : pin.toLatin1());
    }
    return policy;
}

QSslConfiguration TlsPolicy::configuration() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // Every connection does a full handshake: no session is kept for a later one, neither in the socket
    // nor in a TLS context that later connections share (TlsContextShare).
    configuration.setSslOption(QSsl::SslOptionDisableSessionSharing, true);
    configuration.setSslOption(QSsl::SslOptionDisableSessionPersistence, true);
    // Setting authorities stops the system's from loading on demand, so they are listed too.
    if (!authorities.isEmpty())
        configuration.setCaCertificates(QSslConfiguration::systemCaCertificates() + authorities);
    return configuration;
}

bool TlsPolicy::peerPinned(const QSslCertificate& leaf, const QList<QSslCertificate>& sent,
                           const QList<QSslCertificate>& systemAuthorities, PathWork* work) const
{
    if (pins.isEmpty())
        return true;
    const auto pinned = [this](const QSslCertificate& certificate) {
        return pins.contains(publicKeyPin(certificate));
    };
    // The handshake verified the server's certificate and proved that the server holds its key.
    if (pinned(leaf))
        return true;
    // A backend that cannot verify a certificate on request (Windows' own) reports the chain its
    // platform built and verified, not what the server sent.
    if (!QSslSocket::isFeatureSupported(QSsl::SupportedFeature::CertificateVerification))
        return std::any_of(sent.cbegin(), sent.cend(), pinned);
    PathWork uncounted;
    PathWork& counted = work ? *work : uncounted;
    const QList<QList<QSslCertificate>> paths =
        candidatePaths(leaf, sent, systemAuthorities + authorities, &counted);
    return std::any_of(paths.cbegin(), paths.cend(), [&](const QList<QSslCertificate>& path) {
        if (std::none_of(path.cbegin(), path.cend(), pinned))
            return false;
        counted.signaturesChecked += int(path.size()) - 1;
        return pathVerifies(path, authorities, systemAuthorities);
    });
}

QByteArray publicKeyPin(const QSslCertificate& certificate)
{
    // A public key's DER form is its SubjectPublicKeyInfo.
    return QCryptographicHash::hash(certificate.publicKey().toDer(), QCryptographicHash::Sha256);
}
