#pragma once

#include "ExchangeOutcome.h"
#include "http/HttpRequest.h"
#include "http/HttpResponseReader.h"
#include "http/TlsFailure.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// The helpdesk's rules for its exchanges, as values in and values out: what each hop sends, which answer
// counts, which redirect is followed (on the helpdesk host only), which coding is refused, and how each
// failure ends the exchange with which of the catalogue's texts. HelpdeskExchange applies them.
namespace ExchangeRules {

inline constexpr qint64 MaxBodySize = 8 * 1024 * 1024;
inline constexpr int MaxRedirects = 50;

// What is known when a hop ends, or when something ends it early.
struct HopEnd
{
    QUrl url;                                 // the hop's
    bool post = false;                        // whether the hop posts
    int redirects = 0;                        // followed before this hop
    int boundPassedMs = 0;                    // a bound of the exchange passed: its length
    HttpResponseReader response{MaxBodySize}; // what arrived; none while the hop's proxy was looked up
    TlsFailure tls = TlsFailure::None;        // of the handshake, or the pin check after it
    bool requestRefused = false;              // the request could not be written safely (see HttpRequest)
    std::optional<QAbstractSocket::SocketError> socketError;
    QString socketErrorText; // the system's words for socketError
    bool throughProxy = false;
    bool answerStarted = false; // whether any byte of an answer arrived
};

// What follows a hop's end.
struct Verdict
{
    enum class Next
    {
        Answer, // the exchange is complete with the hop's answer
        Follow, // the exchange goes on with a hop to `target`
        Fail,
    };

    Next next = Next::Fail;
    ExchangeOutcome::End end = ExchangeOutcome::End::FailedBeforeHead; // when it fails
    QString cause;          // when it fails: why, in the catalogue's words
    int timedOutAfter = 0;  // when a bound ended it
    bool keepsBody = false; // when it fails after the head: what arrived of an answer's body is still read
    QUrl target;            // when it follows
    bool post = false;      // when it follows: the redirect repeats the post
};

// The request of one hop: always a connection of its own, from the server itself, the body unpacked.
HttpRequest hopRequest(const QUrl& url, const QByteArray& userAgent, bool post, const QByteArray& formBody);

Verdict judge(const HopEnd& hop);

// The outcome an exchange reports after `verdict` (Answer or Fail) on what arrived.
ExchangeOutcome outcomeOf(const Verdict& verdict, const HttpResponseReader& response);

} // namespace ExchangeRules
