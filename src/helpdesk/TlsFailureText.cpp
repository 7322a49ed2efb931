/*
 * Maps a TLS failure to its catalogue text; SynchronousExchange takes an empty result as "not a
 * TLS failure" and goes on to the socket and HTTP causes.
 */
#include "TlsFailureText.h"

#include "HelpdeskTexts.h"

namespace MC = MessageCatalogue;

QString tlsFailureText(TlsFailure failure)
{
    switch (failure) {
    case TlsFailure::None:
        return {};
    case TlsFailure::Untrusted:
        return MC::TlsUntrusted;
    case TlsFailure::Expired:
        return MC::TlsExpired;
    case TlsFailure::NotYetValid:
        return MC::TlsNotYetValid;
    case TlsFailure::WrongName:
        return MC::TlsWrongName;
    case TlsFailure::Unverified:
        return MC::TlsUnverified;
    case TlsFailure::PinMismatch:
        return MC::TlsPinMismatch;
    case TlsFailure::NotSpoken:
        return MC::TlsNotSpoken;
    case TlsFailure::InsecureRedirect:
        return MC::TlsInsecureRedirect;
    }
    // Reached only by a value outside the enumerators; having no default label lets compilers warn
    // about an unhandled one.
    return {};
}
