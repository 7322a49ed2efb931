#include "HelpdeskTls.h"

#include "CertificatePath.h"
#include "HelpdeskTexts.h"

#include <QCryptographicHash>
#include <QSslKey>
#include <QSslSocket>

#include <algorithm>

HelpdeskTls HelpdeskTls::load(const QString& caFile, const QByteArray& caPem, const QString& pinsText)
{
    HelpdeskTls tls;
    if (!caFile.isEmpty()) {
        tls.authorities = QSslCertificate::fromData(caPem, QSsl::Pem);
        if (tls.authorities.isEmpty())
            tls.problems.append(MessageCatalogue::LogCaFileEmpty + caFile);
    }
    const QStringList pins = pinsText.split(u',', Qt::SkipEmptyParts);
    for (const QString& text : pins) {
        const QString pin = text.trimmed();
        const auto decoded =
            QByteArray::fromBase64Encoding(pin.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || decoded.decoded.size() != 32)
            tls.problems.append(MessageCatalogue::LogPinInvalid + pin);
        // Kept even when malformed: a pin that was meant must never widen what is trusted.
        tls.pins.append(decoded ? decoded.decoded : pin.toLatin1());
    }
    return tls;
}

QSslConfiguration HelpdeskTls::configuration() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // Setting authorities stops the system's from loading on demand, so they are listed too.
    if (!authorities.isEmpty())
        configuration.setCaCertificates(QSslConfiguration::systemCaCertificates() + authorities);
    return configuration;
}

bool HelpdeskTls::peerPinned(const QSslCertificate& leaf, const QList<QSslCertificate>& sent,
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
