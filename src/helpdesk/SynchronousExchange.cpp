#include "SynchronousExchange.h"

#include "HelpdeskNetwork.h"
#include "TlsFailureText.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

// Qt reports an HTTP error status as a reply error even when the whole body arrived; for us that is
// a complete exchange, and the caller judges the status.
bool isStatusError(QNetworkReply::NetworkError error)
{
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

QNetworkRequest networkRequest(const SynchronousExchange::Request& request, const QSslConfiguration& tls)
{
    QNetworkRequest out(request.url);
    out.setSslConfiguration(tls);
    out.setHeader(QNetworkRequest::UserAgentHeader, request.userAgent);
    out.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    out.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    out.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    out.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    if (request.post)
        out.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    return out;
}

} // namespace

ExchangeOutcome SynchronousExchange::run(HelpdeskNetwork& network, const Request& request)
{
    SynchronousExchange exchange(request.stallTimeoutMs > 0 ? request.stallTimeoutMs
                                                            : network.stallTimeoutMs());
    exchange.start(network.manager(), request, network);
    exchange.wait();
    ExchangeOutcome result = exchange.outcome();
    if (exchange.m_reply)
        exchange.m_reply->deleteLater();
    return result;
}

SynchronousExchange::SynchronousExchange(int stallTimeoutMs)
{
    m_stallTimer.setSingleShot(true);
    m_stallTimer.setInterval(stallTimeoutMs);
    QObject::connect(&m_stallTimer, &QTimer::timeout, &m_context, [this] {
        m_timedOut = true;
        failAs(m_headSeen ? ExchangeOutcome::End::FailedAfterHead : ExchangeOutcome::End::FailedBeforeHead);
    });
}

void SynchronousExchange::start(QNetworkAccessManager& network, const Request& request,
                                const HelpdeskNetwork& trust)
{
    const QNetworkRequest networkRequest = ::networkRequest(request, trust.tlsConfiguration());
    m_reply = request.post ? network.post(networkRequest, request.formBody) : network.get(networkRequest);

    const auto progress = [this] {
        m_stallTimer.start();
    };
    QObject::connect(m_reply, &QNetworkReply::metaDataChanged, &m_context, [this] { onHead(); });
    QObject::connect(m_reply, &QNetworkReply::readyRead, &m_context, [this] { onBytes(); });
    QObject::connect(m_reply, &QNetworkReply::uploadProgress, &m_context, progress);
    QObject::connect(m_reply, &QNetworkReply::downloadProgress, &m_context, progress);
    QObject::connect(m_reply, &QNetworkReply::redirected, &m_context, [this] {
        m_body.clear(); // a redirect's own body is not the answer
        m_stallTimer.start();
    });
    QObject::connect(m_reply, &QNetworkReply::sslErrors, &m_context,
                     [this](const QList<QSslError>& errors) { m_sslErrors = errors; });
    // Before any request byte is sent: a server without a pinned key gets nothing.
    QObject::connect(m_reply, &QNetworkReply::encrypted, &m_context, [this, &trust] {
        m_pinMismatch = !trust.tls().chainPinned(m_reply->sslConfiguration().peerCertificateChain());
        if (m_pinMismatch)
            m_reply->abort();
    });
    QObject::connect(m_reply, &QNetworkReply::finished, &m_context, [this] { m_loop.quit(); });
    // The manager deletes its replies when it goes, possibly while we wait.
    QObject::connect(m_reply, &QObject::destroyed, &m_context, [this] { m_loop.quit(); });
    m_stallTimer.start();
}

void SynchronousExchange::wait()
{
    if (!m_reply->isFinished())
        m_loop.exec(QEventLoop::ExcludeUserInputEvents);
    m_stallTimer.stop();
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
    if (m_failed)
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

bool SynchronousExchange::isShort() const
{
    // Qt can end a reply whose connection was reset mid-body without an error; the announced length
    // tells. A compressed body's length is that of the compressed bytes, so it cannot be compared.
    const QVariant announced = m_reply->header(QNetworkRequest::ContentLengthHeader);
    const QByteArray encoding = m_reply->rawHeader("Content-Encoding").trimmed().toLower();
    const bool plain = encoding.isEmpty() || encoding == "identity";
    return announced.isValid() && plain && m_body.size() < announced.toLongLong();
}

void SynchronousExchange::failAs(ExchangeOutcome::End end)
{
    if (m_failed)
        return;
    m_failed = true;
    m_failure = end;
    if (m_reply && !m_reply->isFinished())
        m_reply->abort();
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
    if (const QString tls = tlsFailureText(m_sslErrors, m_pinMismatch, error); !tls.isEmpty()) {
        result.end = ExchangeOutcome::End::FailedBeforeHead;
        result.errorText = tls;
        return result;
    }
    if (m_failed && m_failure != ExchangeOutcome::End::FailedAfterHead &&
        m_failure != ExchangeOutcome::End::FailedBeforeHead) {
        result.end = m_failure;
        return result;
    }
    if (!m_failed && !isShort() && (error == QNetworkReply::NoError || isStatusError(error))) {
        result.end = ExchangeOutcome::End::Complete;
        result.body = m_body;
        return result;
    }
    if (m_headSeen) {
        result.end = ExchangeOutcome::End::FailedAfterHead;
        result.body = m_body;
        return result;
    }
    result.end = ExchangeOutcome::End::FailedBeforeHead;
    result.errorText =
        m_timedOut ? QStringLiteral("The server did not answer in time (%1 ms).").arg(m_stallTimer.interval())
                   : m_reply->errorString();
    return result;
}
