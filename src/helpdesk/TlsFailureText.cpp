#include "TlsFailureText.h"

#include "HelpdeskTexts.h"

namespace {

namespace MC = MessageCatalogue;

bool untrusted(QSslError::SslError error)
{
    switch (error) {
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain:
    case QSslError::CertificateUntrusted:
    case QSslError::CertificateRejected:
    case QSslError::InvalidCaCertificate:
        return true;
    default:
        return false;
    }
}

// The one cause the user is told, the most fundamental first: whom the certificate comes from, then
// when it is valid, then for which name.
QString certificateText(const QList<QSslError>& errors)
{
    const auto has = [&errors](auto matches) {
        return std::any_of(errors.cbegin(), errors.cend(),
                           [&matches](const QSslError& e) { return matches(e.error()); });
    };
    if (has(untrusted))
        return MC::TlsUntrusted;
    if (has([](QSslError::SslError e) { return e == QSslError::CertificateExpired; }))
        return MC::TlsExpired;
    if (has([](QSslError::SslError e) { return e == QSslError::CertificateNotYetValid; }))
        return MC::TlsNotYetValid;
    if (has([](QSslError::SslError e) { return e == QSslError::HostNameMismatch; }))
        return MC::TlsWrongName;
    return MC::TlsUnverified;
}

} // namespace

QString tlsFailureText(const QList<QSslError>& errors, bool pinMismatch, QNetworkReply::NetworkError error)
{
    if (pinMismatch)
        return MC::TlsPinMismatch;
    if (!errors.isEmpty())
        return certificateText(errors);
    if (error == QNetworkReply::SslHandshakeFailedError)
        return MC::TlsNotSpoken;
    if (error == QNetworkReply::InsecureRedirectError)
        return MC::TlsInsecureRedirect;
    return {};
}
