#include "SynchronousExchange.h"

#include "ExchangeInputGate.h"
#include "HelpdeskNetwork.h"
#include "HelpdeskTexts.h"
#include "TlsFailureText.h"

#include <QCoreApplication>

#include <algorithm>

namespace MC = MessageCatalogue;

namespace {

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

// Keeps an exchange that nobody waits for alive until it ends. A child of the network, so that one still
// running when the program ends goes with it.
class PendingExchange : public QObject
{
public:
    using QObject::QObject;
    ~PendingExchange() override
    {
        if (release)
            release();
    }
    std::function<void()> release;
};

} // namespace

ExchangeOutcome SynchronousExchange::run(HelpdeskNetwork& network, const Request& request,
                                         ExchangeInputGate* gate)
{
    SynchronousExchange exchange(network, request.stallTimeoutMs);
    exchange.begin(request);
    exchange.wait(gate);
    return exchange.outcome();
}

void SynchronousExchange::start(HelpdeskNetwork& network, const Request& request, QObject* context,
                                std::function<void(const ExchangeOutcome&)> done)
{
    auto* pending = new PendingExchange(&network.exchanges());
    auto* exchange = new SynchronousExchange(network, request.stallTimeoutMs);
    pending->release = [exchange] {
        delete exchange;
    };
    const QPointer<QObject> receiver(context);
    exchange->m_onEnd = [exchange, pending, receiver, done = std::move(done)] {
        const ExchangeOutcome outcome = exchange->outcome();
        pending->deleteLater();
        if (receiver && !QCoreApplication::closingDown())
            done(outcome);
    };
    exchange->begin(request);
}

SynchronousExchange::SynchronousExchange(HelpdeskNetwork& network, int stallTimeoutMs) : m_network(network)
{
    m_stallTimer.setSingleShot(true);
    m_stallTimer.setInterval(stallTimeoutMs > 0 ? stallTimeoutMs : network.stallTimeoutMs());
    m_overallTimer.setSingleShot(true);
    m_overallTimer.setInterval(network.overallTimeoutMs());
    for (QTimer* bound : {&m_stallTimer, &m_overallTimer}) {
        QObject::connect(bound, &QTimer::timeout, &m_context, [this, bound] {
            m_timedOutAfter = bound->interval();
            if (headSeen())
                failAs(ExchangeOutcome::End::FailedAfterHead, MC::ExchangeBodyTimedOut.arg(m_timedOutAfter));
            else
                failAs(ExchangeOutcome::End::FailedBeforeHead, MC::SendTimedOut.arg(m_timedOutAfter));
        });
    }
}

SynchronousExchange::~SynchronousExchange()
{
    if (m_transfer)
        m_transfer->abort();
}

void SynchronousExchange::begin(const Request& request)
{
    m_userAgent = request.userAgent;
    m_request = hopRequest(request.url, request.userAgent, request.post, request.formBody);
    m_stallTimer.start();
    m_overallTimer.start();
    startHop();
}

void SynchronousExchange::startHop()
{
    // A step like any other: the exchange's bounds run while the proxy is looked up.
    m_network.lookUpProxy(m_request.url, &m_context, [this](const QNetworkProxy& proxy) {
        if (!m_ended)
            connectThrough(proxy);
    });
}

void SynchronousExchange::connectThrough(const QNetworkProxy& proxy)
{
    const QUrl& url = m_request.url;
    m_transfer =
        new HttpTransfer(m_request, proxy, isHttps(url) ? m_network.tlsConfigurationFor(url) : std::nullopt,
                         MaxBodySize, &m_context);
    QObject::connect(m_transfer, &HttpTransfer::progress, &m_context, [this] { m_stallTimer.start(); });
    // Before any request byte is sent: a server without a pinned key gets nothing.
    QObject::connect(m_transfer, &HttpTransfer::encrypted, &m_context, [this] {
        if (!m_network.peerPinned(m_transfer->tlsSession()))
            failAs(ExchangeOutcome::End::FailedBeforeHead, tlsFailureText(TlsFailure::PinMismatch));
    });
    QObject::connect(m_transfer, &HttpTransfer::finished, &m_context, [this] { onHopEnd(); });
    m_transfer->start();
}

void SynchronousExchange::ended()
{
    if (m_ended)
        return;
    m_ended = true;
    m_stallTimer.stop();
    m_overallTimer.stop();
    if (m_onEnd)
        std::exchange(m_onEnd, {})();
    else
        m_loop.quit();
}

void SynchronousExchange::wait(ExchangeInputGate* gate)
{
    if (!m_ended) {
        if (gate) {
            QObject::connect(gate, &ExchangeInputGate::letThrough, &m_context,
                             [this] { failAs(ExchangeOutcome::End::Abandoned, {}); });
            gate->open();
            m_loop.exec();
            gate->close();
        } else {
            m_loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
    }
    // The loop returns early only when the application is quitting; then local loops return at once, so
    // the exchange is given up instead of waited for.
    if (!m_ended)
        failAs(ExchangeOutcome::End::Abandoned, {});
}

bool SynchronousExchange::headSeen() const
{
    // A redirect's head counts: a server that only redirects did answer.
    return m_redirects > 0 || (m_transfer && m_transfer->response().status() > 0);
}

void SynchronousExchange::onHopEnd()
{
    if (m_ended)
        return;
    const HttpResponseReader& response = m_transfer->response();
    if (response.state() != HttpResponseReader::State::Complete)
        return failOnTransfer();
    const int status = response.status();
    // Plain http through a proxy: the proxy itself refused to pass the request on.
    if (status == 407 && m_transfer->throughProxy())
        return failAs(ExchangeOutcome::End::FailedBeforeHead, MC::ExchangeProxyAuthentication);
    if (isRedirect(status) && response.hasHeader("Location"))
        return onRedirect();
    if (!isAnswer(status))
        return failAs(ExchangeOutcome::End::FailedAfterHead, MC::ExchangeRedirectUnfollowed.arg(status));
    if (encodingRefused(response))
        return failAs(ExchangeOutcome::End::FailedAfterHead, MC::ExchangePacked);
    ended();
}

void SynchronousExchange::failOnTransfer()
{
    const HttpTransfer& transfer = *m_transfer;
    if (transfer.requestRefused())
        return failAs(ExchangeOutcome::End::FailedBeforeHead, MC::ExchangeRequestRefused);
    const std::optional<QAbstractSocket::SocketError> error = transfer.socketError();
    const QString tlsFailure =
        tlsFailureText(tlsFailureOf(transfer.sslErrors(), error == QAbstractSocket::SslHandshakeFailedError));
    if (!tlsFailure.isEmpty())
        return failAs(ExchangeOutcome::End::FailedBeforeHead, tlsFailure);
    const bool head = headSeen();
    if (error) {
        if (head)
            return failAs(ExchangeOutcome::End::FailedAfterHead, MC::ExchangeCut);
        return failAs(ExchangeOutcome::End::FailedBeforeHead,
                      connectionFailure(*error, transfer.socketErrorText(),
                                        transfer.throughProxy() && !transfer.answerStarted()));
    }
    using Failure = HttpResponseReader::Failure;
    switch (transfer.response().failure()) {
    case Failure::BodyTooLarge:
        return failAs(ExchangeOutcome::End::Oversize, MC::ExchangeBodyTooLarge);
    case Failure::HeadTooLarge:
        return failAs(ExchangeOutcome::End::FailedBeforeHead, MC::ExchangeHeadTooLarge);
    case Failure::Malformed:
        if (head)
            return failAs(ExchangeOutcome::End::FailedAfterHead, MC::ExchangeBodyMalformed);
        return failAs(ExchangeOutcome::End::FailedBeforeHead, MC::ExchangeNotHttp);
    case Failure::Cut:
    case Failure::None:
        if (head)
            return failAs(ExchangeOutcome::End::FailedAfterHead, MC::ExchangeCut);
        return failAs(ExchangeOutcome::End::FailedBeforeHead, MC::ExchangeClosedEarly);
    }
}

void SynchronousExchange::onRedirect()
{
    const HttpResponseReader& response = m_transfer->response();
    const int status = response.status();
    const QUrl location = QUrl::fromEncoded(response.header("Location"));
    if (!location.isValid() || location.isEmpty())
        return failAs(ExchangeOutcome::End::FailedAfterHead, MC::ExchangeRedirectUnfollowed.arg(status));
    if (++m_redirects > MaxRedirects)
        return failAs(ExchangeOutcome::End::FailedAfterHead, MC::ExchangeRedirectLoop);
    const QUrl target = m_request.url.resolved(location);
    if (!redirectAllowed(m_request.url, target)) {
        if (isHttps(m_request.url) && target.scheme() == QLatin1String("http"))
            return failAs(ExchangeOutcome::End::FailedBeforeHead,
                          tlsFailureText(TlsFailure::InsecureRedirect));
        return failAs(ExchangeOutcome::End::FailedAfterHead, MC::ExchangeRedirectElsewhere);
    }
    // 307 and 308 repeat the request as it was; the others fetch what they name.
    const bool post = m_request.method == "POST" && (status == 307 || status == 308);
    m_request = hopRequest(target, m_userAgent, post, post ? m_request.body : QByteArray());
    m_transfer->deleteLater(); // it is still emitting its end
    m_transfer = nullptr;
    m_stallTimer.start();
    startHop();
}

void SynchronousExchange::failAs(ExchangeOutcome::End end, const QString& cause)
{
    if (m_ended)
        return;
    m_failed = true;
    m_failure = end;
    m_cause = cause;
    if (m_transfer)
        m_transfer->abort();
    ended();
}

ExchangeOutcome SynchronousExchange::outcome() const
{
    ExchangeOutcome result;
    // Ended while a hop's proxy was looked up: no answer came.
    const HttpResponseReader unanswered(0);
    const HttpResponseReader& response = m_transfer ? m_transfer->response() : unanswered;
    result.status = response.status();
    if (!m_failed) {
        result.end = ExchangeOutcome::End::Complete;
        result.body = response.body();
        return result;
    }
    result.end = m_failure;
    result.cause = m_cause;
    if (m_failure == ExchangeOutcome::End::FailedBeforeHead) {
        if (m_timedOutAfter > 0)
            result.timedOutAfter = m_timedOutAfter;
        else
            result.errorText = m_cause;
    } else if (m_failure == ExchangeOutcome::End::FailedAfterHead && isAnswer(result.status) &&
               !encodingRefused(response)) {
        result.body = response.body();
    }
    return result;
}
