#pragma once

#include <QList>
#include <QSslError>

// Why a TLS connection was not used, as HTTP in general tells the causes apart; those who speak to the
// user word each kind themselves.
enum class TlsFailure
{
    None,
    Untrusted,        // no trusted authority issued the certificate
    Expired,          // the certificate's validity has ended
    NotYetValid,      // ... or not begun
    WrongName,        // issued for another host name
    Unverified,       // verification failed for another reason
    PinMismatch,      // verified, but no pinned key is on its path
    NotSpoken,        // the handshake failed: the server speaks no TLS
    InsecureRedirect, // an https answer redirected to plain http
};

// The one cause of a failed handshake: of its verification errors the most fundamental (whom the
// certificate comes from, then when it is valid, then for which name), else NotSpoken when the handshake
// failed without any; None when neither.
TlsFailure tlsFailureOf(const QList<QSslError>& errors, bool handshakeFailed);
