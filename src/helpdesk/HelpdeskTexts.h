#pragma once

#include <QString>

// The catalogue's texts that the helpdesk exchanges produce themselves. They live here so that this
// folder needs nothing from the logic above it; control/MessageCatalogue.h includes them, and they
// belong to its namespace and its checks like every other text.
namespace MessageCatalogue {

// What is wrong with the SERVER setting: logged at start-up and shown when switching on, nothing is sent.
extern const QString ServerBadScheme;
extern const QString ServerHasPath;
extern const QString ServerHasUser;
extern const QString ServerBadHost;
extern const QString ServerBadPort;
// Start-up log lines for the optional trust settings; the path or value follows.
extern const QString LogCaFileEmpty;
extern const QString LogPinInvalid;
// Why an encrypted exchange failed, in the error box of a post.
extern const QString TlsExpired;
extern const QString TlsNotYetValid;
extern const QString TlsWrongName;
extern const QString TlsUntrusted;
extern const QString TlsPinMismatch;
extern const QString TlsNotSpoken;
extern const QString TlsUnverified;
extern const QString TlsInsecureRedirect;

// Why an exchange failed, for the log line LogExchangeFailed and, when no answer came, the post's error box.
// %1: the bound in ms.
extern const QString SendTimedOut;
extern const QString ExchangeHostNotFound;
extern const QString ExchangeRefused;
extern const QString ExchangeClosedEarly;
// %1: the system's words for what failed.
extern const QString ExchangeNetworkFailed;
extern const QString ExchangeProxyNotFound;
extern const QString ExchangeProxyRefused;
extern const QString ExchangeProxyAuthentication;
extern const QString ExchangeProxyFailed;
extern const QString ExchangeNotHttp;
extern const QString ExchangeRequestRefused;
extern const QString ExchangeHeadTooLarge;
extern const QString ExchangeBodyMalformed;
extern const QString ExchangeBodyTooLarge;
extern const QString ExchangeCut;
// %1: the bound in ms.
extern const QString ExchangeBodyTimedOut;
extern const QString ExchangePacked;
extern const QString ExchangeRedirectElsewhere;
extern const QString ExchangeRedirectLoop;
// %1: the status of the redirect that could not be followed.
extern const QString ExchangeRedirectUnfollowed;
// The line that names the cause; the cause follows.
extern const QString LogExchangeFailed;

} // namespace MessageCatalogue
