#include "SynchronousExchange.h"

#include "ExchangeInputGate.h"
#include "HelpdeskNetwork.h"
#include "TlsFailureText.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace {

// Qt reports an HTTP error status as a reply error even when the whole body arrived; for us that is
// a complete exchange, and the caller judges the status. Only an error status counts: Qt gives the
// same codes for content it could not handle.
bool isStatusError(QNetworkReply::NetworkError error, int status)
{
    if (status < 400)
        return false;
    switch (error) {
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentOperationNotPermittedError:
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ContentConflictError:
    case QNetworkReply::ContentGoneError:
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::InternalServerError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError:
        return true;
    default:
        return false;
    }
}

int portOf(const QUrl& url)
{
    return url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
}

// A redirect may lead to another path on the helpdesk server, or from http to https on its host; going
// anywhere else would hand the workstation's identity or the operator's answer to somebody else.
bool redirectAllowed(const QUrl& from, const QUrl& to)
{
    if (from.host().compare(to.host(), Qt::CaseInsensitive) != 0)
        return false;
    if (from.scheme() == to.scheme())
        return portOf(from) == portOf(to);
    return from.scheme() == QLatin1String("http") && to.scheme() == QLatin1String("https");
}

QNetworkRequest networkRequest(const SynchronousExchange::Request& request,
                               const std::optional<QSslConfiguration>& tls)
{
    QNetworkRequest out(request.url);
    if (tls)
        out.setSslConfiguration(*tls);
    out.setHeader(QNetworkRequest::UserAgentHeader, request.userAgent);
    out.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    out.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    out.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    out.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    if (request.post)
        out.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    // A connection of its own: nothing a misbehaving server left on a kept-alive connection can be
    // read as the next exchange's answer.
    out.setRawHeader(QByteArrayLiteral("Connection"), QByteArrayLiteral("close"));
    // The body as sent: a compressed one could not be bounded before it is unpacked.
    out.setRawHeader(QByteArrayLiteral("Accept-Encoding"), QByteArrayLiteral("identity"));
    // Qt keeps a connection's object, and with it its TLS context, for later requests to the same server,
    // and that context keeps every TLS 1.3 session ticket the server sends: a window left open would grow
    // by kilobytes with each https exchange. Each exchange has a connection of its own anyway, so the
    // object goes once no exchange uses it; the next handshake is then a full one, not a resumed one.
    out.setAttribute(QNetworkRequest::ConnectionCacheExpiryTimeoutSecondsAttribute, 0);
    return out;
}

// Keeps an exchange that nobody waits for alive until it ends. A child of the network manager, so
// that one still running when the program ends goes with it.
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

// An interim (1xx) status is never the answer, nor is a redirect that was not followed (Qt can end on
// one when the connection closes as the hop arrives).
bool isAnswer(int status)
{
    return status >= 200 && (status < 300 || status >= 400);
}

} // namespace

ExchangeOutcome SynchronousExchange::run(HelpdeskNetwork& network, const Request& request,
                                         ExchangeInputGate* gate)
{
    SynchronousExchange exchange(network, request.stallTimeoutMs);
    exchange.begin(network.manager(), request);
    exchange.wait(gate);
    return exchange.outcome();
}

void SynchronousExchange::start(HelpdeskNetwork& network, const Request& request, QObject* context,
                                std::function<void(const ExchangeOutcome&)> done)
{
    auto* pending = new PendingExchange(&network.manager());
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
    exchange->begin(network.manager(), request);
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
            failAs(m_headSeen ? ExchangeOutcome::End::FailedAfterHead
                              : ExchangeOutcome::End::FailedBeforeHead);
        });
    }
}

SynchronousExchange::~SynchronousExchange()
{
    if (!m_reply)
        return;
    QObject::disconnect(m_reply, nullptr, &m_context, nullptr);
    if (!m_reply->isFinished())
        m_reply->abort();
    m_reply->deleteLater();
}

void SynchronousExchange::begin(QNetworkAccessManager& network, const Request& request)
{
    m_origin = request.url;
    const QNetworkRequest networkRequest =
        ::networkRequest(request, m_network.tlsConfigurationFor(request.url));
    m_reply = request.post ? network.post(networkRequest, request.formBody) : network.get(networkRequest);

    const auto progress = [this] {
        m_stallTimer.start();
    };
    QObject::connect(m_reply, &QNetworkReply::metaDataChanged, &m_context, [this] { onHead(); });
    QObject::connect(m_reply, &QNetworkReply::readyRead, &m_context, [this] { onBytes(); });
    QObject::connect(m_reply, &QNetworkReply::uploadProgress, &m_context, progress);
    QObject::connect(m_reply, &QNetworkReply::downloadProgress, &m_context, progress);
    QObject::connect(m_reply, &QNetworkReply::redirected, &m_context,
                     [this](const QUrl& target) { onRedirect(target); });
    QObject::connect(m_reply, &QNetworkReply::sslErrors, &m_context,
                     [this](const QList<QSslError>& errors) { m_sslErrors = errors; });
    // Before any request byte is sent: a server without a pinned key gets nothing.
    QObject::connect(m_reply, &QNetworkReply::encrypted, &m_context, [this] {
        m_pinMismatch = !m_network.peerPinned(m_reply->sslConfiguration());
        if (m_pinMismatch)
            m_reply->abort();
    });
    QObject::connect(m_reply, &QNetworkReply::finished, &m_context, [this] { ended(); });
    // The manager deletes its replies when it goes, possibly while we wait.
    QObject::connect(m_reply, &QObject::destroyed, &m_context, [this] { ended(); });
    m_stallTimer.start();
    m_overallTimer.start();
}

void SynchronousExchange::ended()
{
    if (m_onEnd)
        std::exchange(m_onEnd, {})();
    else
        m_loop.quit();
}

void SynchronousExchange::wait(ExchangeInputGate* gate)
{
    if (m_reply && !m_reply->isFinished()) {
        if (gate) {
            QObject::connect(gate, &ExchangeInputGate::letThrough, &m_context,
                             [this] { failAs(ExchangeOutcome::End::Abandoned); });
            gate->open();
            m_loop.exec();
            gate->close();
        } else {
            m_loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
    }
    m_stallTimer.stop();
    m_overallTimer.stop();
    if (!m_reply) {
        m_failed = true;
        m_failure = ExchangeOutcome::End::Abandoned;
        return;
    }
    // The loop returns early only when the application is quitting; then local loops return at once, so
    // the exchange is given up instead of waited for.
    if (!m_reply->isFinished())
        failAs(ExchangeOutcome::End::Abandoned);
    onBytes(); // whatever arrived with the end
}

void SynchronousExchange::onHead()
{
    m_headSeen = true;
    m_stallTimer.start();
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (!length.isValid())
        return;
    const qint64 announced = length.toLongLong();
    if (announced > MaxBodySize)
        failAs(ExchangeOutcome::End::Oversize);
    else if (announced > m_body.capacity())
        m_body.reserve(announced);
}

void SynchronousExchange::onBytes()
{
    if (m_failed || !m_reply)
        return;
    m_stallTimer.start();
    const qint64 available = m_reply->bytesAvailable();
    if (available <= 0)
        return;
    if (m_body.size() + available > MaxBodySize) {
        failAs(ExchangeOutcome::End::Oversize);
        return;
    }
    const qsizetype before = m_body.size();
    m_body.resize(before + available);
    const qint64 read = m_reply->read(m_body.data() + before, available);
    m_body.resize(before + qMax<qint64>(read, 0));
}

void SynchronousExchange::onRedirect(const QUrl& target)
{
    if (!redirectAllowed(m_origin, target)) {
        m_insecureRedirect =
            m_origin.scheme() == QLatin1String("https") && target.scheme() != m_origin.scheme();
        failAs(ExchangeOutcome::End::FailedAfterHead);
        return;
    }
    m_origin = target;
    m_body.clear(); // a redirect's own body is not the answer
    m_stallTimer.start();
    emit m_reply->redirectAllowed();
}

bool SynchronousExchange::isShort() const
{
    // Qt can end a reply whose connection was reset mid-body without an error; the announced length
    // tells. Nothing is unpacked (see Accept-Encoding), so the length is that of the bytes read.
    const QVariant announced = m_reply->header(QNetworkRequest::ContentLengthHeader);
    return announced.isValid() && m_body.size() < announced.toLongLong();
}

bool SynchronousExchange::encodingRefused() const
{
    // We asked for the body as it is; one packed all the same cannot be read, nor bounded when unpacked.
    const QByteArray encoding = m_reply->rawHeader("Content-Encoding").trimmed().toLower();
    return !encoding.isEmpty() && encoding != "identity";
}

void SynchronousExchange::failAs(ExchangeOutcome::End end)
{
    if (m_failed)
        return;
    m_failed = true;
    m_failure = end;
    if (m_reply && !m_reply->isFinished()) {
        m_reply->abort();
        // Qt's network thread may be held reading this head; the exchanges after this one must not wait
        // behind it.
        if (!m_headSeen)
            m_network.setManagerAside();
    }
}

ExchangeOutcome SynchronousExchange::outcome() const
{
    ExchangeOutcome result;
    if (!m_reply) {
        result.end = ExchangeOutcome::End::Abandoned;
        return result;
    }
    result.status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = m_reply->error();
    const QString tlsFailure = tlsFailureText(
        m_sslErrors, m_pinMismatch, m_insecureRedirect ? QNetworkReply::InsecureRedirectError : error);
    if (!tlsFailure.isEmpty()) {
        result.end = ExchangeOutcome::End::FailedBeforeHead;
        result.errorText = tlsFailure;
        return result;
    }
    if (m_failed && m_failure != ExchangeOutcome::End::FailedAfterHead &&
        m_failure != ExchangeOutcome::End::FailedBeforeHead) {
        result.end = m_failure;
        return result;
    }
    const bool headSeen = m_headSeen || result.status > 0;
    if (!m_failed && !isShort() && (error == QNetworkReply::NoError || isStatusError(error, result.status))) {
        if (!isAnswer(result.status) || encodingRefused()) {
            result.end = ExchangeOutcome::End::FailedAfterHead;
            return result;
        }
        result.end = ExchangeOutcome::End::Complete;
        result.body = m_body;
        return result;
    }
    if (headSeen) {
        result.end = ExchangeOutcome::End::FailedAfterHead;
        if (isAnswer(result.status) && !encodingRefused())
            result.body = m_body;
        return result;
    }
    result.end = ExchangeOutcome::End::FailedBeforeHead;
    if (m_timedOutAfter > 0)
        result.timedOutAfter = m_timedOutAfter;
    else
        result.errorText = m_reply->errorString();
    return result;
}
