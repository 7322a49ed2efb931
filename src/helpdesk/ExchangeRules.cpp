#include "ExchangeRules.h"

#include "HelpdeskTexts.h"
#include "TlsFailureText.h"

#include <algorithm>

namespace MC = MessageCatalogue;

namespace ExchangeRules {

namespace {

using End = ExchangeOutcome::End;

int portOf(const QUrl& url)
{
    return url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
}

bool isHttps(const QUrl& url)
{
    return url.scheme() == QLatin1String("https");
}

// A redirect may lead to another path on the helpdesk server, or from http to https on its host; going
// anywhere else would hand the workstation's identity or the operator's answer to somebody else.
bool redirectAllowed(const QUrl& from, const QUrl& to)
{
    if (from.host().compare(to.host(), Qt::CaseInsensitive) != 0)
        return false;
    if (from.scheme() == to.scheme())
        return portOf(from) == portOf(to);
    return from.scheme() == QLatin1String("http") && isHttps(to);
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A redirect that was not followed is no answer.
bool isAnswer(int status)
{
    return status >= 200 && (status < 300 || status >= 400);
}

// We asked for the body as it is; one packed all the same cannot be read, nor bounded when unpacked. The
// codings of every Content-Encoding line count, in order, as one list.
bool encodingRefused(const HttpResponseReader& response)
{
    const QList<QByteArray> codings = response.headerList("Content-Encoding");
    return std::any_of(codings.cbegin(), codings.cend(), [](const QByteArray& coding) {
        return coding.compare("identity", Qt::CaseInsensitive) != 0;
    });
}

QString connectionFailure(QAbstractSocket::SocketError error, const QString& systemWords, bool toProxy)
{
    switch (error) {
    case QAbstractSocket::HostNotFoundError:
        return toProxy ? MC::ExchangeProxyNotFound : MC::ExchangeHostNotFound;
    case QAbstractSocket::ConnectionRefusedError:
        return toProxy ? MC::ExchangeProxyRefused : MC::ExchangeRefused;
    case QAbstractSocket::RemoteHostClosedError:
        return MC::ExchangeClosedEarly;
    case QAbstractSocket::ProxyNotFoundError:
        return MC::ExchangeProxyNotFound;
    case QAbstractSocket::ProxyConnectionRefusedError:
        return MC::ExchangeProxyRefused;
    case QAbstractSocket::ProxyAuthenticationRequiredError:
        return MC::ExchangeProxyAuthentication;
    case QAbstractSocket::ProxyConnectionClosedError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
    case QAbstractSocket::ProxyProtocolError:
        return MC::ExchangeProxyFailed;
    default:
        return MC::ExchangeNetworkFailed.arg(systemWords);
    }
}

Verdict fail(End end, const QString& cause, const HttpResponseReader& response)
{
    Verdict verdict;
    verdict.end = end;
    verdict.cause = cause;
    verdict.keepsBody =
        end == End::FailedAfterHead && isAnswer(response.status()) && !encodingRefused(response);
    return verdict;
}

bool headSeen(const HopEnd& hop)
{
    // A redirect's head counts: a server that only redirects did answer.
    return hop.redirects > 0 || hop.response.status() > 0;
}

Verdict transferFailure(const HopEnd& hop)
{
    const HttpResponseReader& response = hop.response;
    if (hop.requestRefused)
        return fail(End::FailedBeforeHead, MC::ExchangeRequestRefused, response);
    if (hop.tls != TlsFailure::None)
        return fail(End::FailedBeforeHead, tlsFailureText(hop.tls), response);
    const bool head = headSeen(hop);
    if (hop.socketError) {
        if (head)
            return fail(End::FailedAfterHead, MC::ExchangeCut, response);
        return fail(
            End::FailedBeforeHead,
            connectionFailure(*hop.socketError, hop.socketErrorText, hop.throughProxy && !hop.answerStarted),
            response);
    }
    using Failure = HttpResponseReader::Failure;
    switch (response.failure()) {
    case Failure::BodyTooLarge:
        return fail(End::Oversize, MC::ExchangeBodyTooLarge, response);
    case Failure::HeadTooLarge:
        return fail(End::FailedBeforeHead, MC::ExchangeHeadTooLarge, response);
    case Failure::Malformed:
        if (head)
            return fail(End::FailedAfterHead, MC::ExchangeBodyMalformed, response);
        return fail(End::FailedBeforeHead, MC::ExchangeNotHttp, response);
    case Failure::Cut:
    case Failure::None:
        break;
    }
    if (head)
        return fail(End::FailedAfterHead, MC::ExchangeCut, response);
    return fail(End::FailedBeforeHead, MC::ExchangeClosedEarly, response);
}

Verdict redirect(const HopEnd& hop)
{
    const HttpResponseReader& response = hop.response;
    const int status = response.status();
    const QUrl location = QUrl::fromEncoded(response.header("Location"));
    if (!location.isValid() || location.isEmpty())
        return fail(End::FailedAfterHead, MC::ExchangeRedirectUnfollowed.arg(status), response);
    if (hop.redirects + 1 > MaxRedirects)
        return fail(End::FailedAfterHead, MC::ExchangeRedirectLoop, response);
    const QUrl target = hop.url.resolved(location);
    if (!redirectAllowed(hop.url, target)) {
        if (isHttps(hop.url) && target.scheme() == QLatin1String("http"))
            return fail(End::FailedBeforeHead, tlsFailureText(TlsFailure::InsecureRedirect), response);
        return fail(End::FailedAfterHead, MC::ExchangeRedirectElsewhere, response);
    }
    Verdict verdict;
    verdict.next = Verdict::Next::Follow;
    verdict.target = target;
    // 307 and 308 repeat the request as it was; the others fetch what they name.
    verdict.post = hop.post && (status == 307 || status == 308);
    return verdict;
}

} // namespace

HttpRequest hopRequest(const QUrl& url, const QByteArray& userAgent, bool post, const QByteArray& formBody)
{
    HttpRequest request;
    request.url = url;
    // A connection of its own: nothing a misbehaving server left on a kept-alive connection can be read
    // as the next exchange's answer. The body as sent: a compressed one could not be bounded before it
    // is unpacked. Always from the server itself, never from a cache on the way.
    if (post) {
        request.method = "POST";
        request.body = formBody;
        request.headers = {{"User-Agent", userAgent},
                           {"Content-Type", "application/x-www-form-urlencoded"},
                           {"Connection", "close"},
                           {"Accept-Encoding", "identity"}};
    } else {
        request.method = "GET";
        request.headers = {{"Cache-Control", "no-cache"},
                           {"Pragma", "no-cache"},
                           {"User-Agent", userAgent},
                           {"Connection", "close"},
                           {"Accept-Encoding", "identity"}};
    }
    return request;
}

Verdict judge(const HopEnd& hop)
{
    const HttpResponseReader& response = hop.response;
    if (hop.boundPassedMs > 0) {
        Verdict verdict =
            headSeen(hop)
                ? fail(End::FailedAfterHead, MC::ExchangeBodyTimedOut.arg(hop.boundPassedMs), response)
                : fail(End::FailedBeforeHead, MC::SendTimedOut.arg(hop.boundPassedMs), response);
        verdict.timedOutAfter = hop.boundPassedMs;
        return verdict;
    }
    // Found before any request byte is sent: a server without a pinned key gets nothing.
    if (hop.tls == TlsFailure::PinMismatch)
        return fail(End::FailedBeforeHead, tlsFailureText(hop.tls), response);
    if (response.state() != HttpResponseReader::State::Complete)
        return transferFailure(hop);
    const int status = response.status();
    // Plain http through a proxy: the proxy itself refused to pass the request on.
    if (status == 407 && hop.throughProxy)
        return fail(End::FailedBeforeHead, MC::ExchangeProxyAuthentication, response);
    if (isRedirect(status) && response.hasHeader("Location"))
        return redirect(hop);
    if (!isAnswer(status))
        return fail(End::FailedAfterHead, MC::ExchangeRedirectUnfollowed.arg(status), response);
    if (encodingRefused(response))
        return fail(End::FailedAfterHead, MC::ExchangePacked, response);
    Verdict verdict;
    verdict.next = Verdict::Next::Answer;
    return verdict;
}

ExchangeOutcome outcomeOf(const Verdict& verdict, const HttpResponseReader& response)
{
    ExchangeOutcome outcome;
    outcome.status = response.status();
    if (verdict.next == Verdict::Next::Answer) {
        outcome.end = End::Complete;
        outcome.body = response.body();
        return outcome;
    }
    outcome.end = verdict.end;
    outcome.cause = verdict.cause;
    if (verdict.end == End::FailedBeforeHead) {
        if (verdict.timedOutAfter > 0)
            outcome.timedOutAfter = verdict.timedOutAfter;
        else
            outcome.errorText = verdict.cause;
    }
    if (verdict.keepsBody)
        outcome.body = response.body();
    return outcome;
}

} // namespace ExchangeRules
