/*
 * Reduces a handshake's verification errors to a single cause. The public function looks at the
 * error list first and uses the handshake flag only when that list is empty; the helper then tries
 * the causes in a fixed order, so the order in which the errors were reported does not matter.
 */
#include "TlsFailure.h"

#include <algorithm>

namespace {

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

TlsFailure certificateFailure(const QList<QSslError>& errors)
{
    // Scans the whole list for one kind of error per call, so HostNameMismatch followed by
    // CertificateExpired still gives Expired.
    const auto has = [&errors](auto matches) {
        return std::any_of(errors.cbegin(), errors.cend(),
                           [&matches](const QSslError& e) { return matches(e.error()); });
    };
    if (has(untrusted))
        return TlsFailure::Untrusted;
    if (has([](QSslError::SslError e) { return e == QSslError::CertificateExpired; }))
        return TlsFailure::Expired;
    if (has([](QSslError::SslError e) { return e == QSslError::CertificateNotYetValid; }))
        return TlsFailure::NotYetValid;
    if (has([](QSslError::SslError e) { return e == QSslError::HostNameMismatch; }))
        return TlsFailure::WrongName;
    // Reached when none of the tests above matched, for example by a revoked certificate alone.
    return TlsFailure::Unverified;
}

} // namespace

TlsFailure tlsFailureOf(const QList<QSslError>& errors, bool handshakeFailed)
{
    if (!errors.isEmpty())
        return certificateFailure(errors);
    return handshakeFailed ? TlsFailure::NotSpoken : TlsFailure::None;
}
