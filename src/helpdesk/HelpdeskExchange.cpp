/*
 * Runs one exchange as a chain of hops under two time bounds. Each hop looks up its proxy and runs
 * a transfer, whose end is packed into a HopEnd for ExchangeRules::judge; a redirect starts the
 * next hop, and any other verdict goes to apply(). Time-outs, a pin mismatch and abandon() lead to
 * apply() as well, where the first to arrive fixes the outcome. Since ended() is not repeated, a
 * caller connecting after start() must check hasEnded() first.
 */
#include "HelpdeskExchange.h"

#include "HelpdeskNetwork.h"

#include <QCoreApplication>

using ExchangeRules::Verdict;

HelpdeskExchange::HelpdeskExchange(HelpdeskNetwork& network, const Request& request, QObject* parent)
    : QObject(parent), m_network(network), m_userAgent(request.userAgent),
      m_request(ExchangeRules::hopRequest(request.url, request.userAgent, request.post, request.formBody))
{
    m_stallTimer.setSingleShot(true);
    m_stallTimer.setInterval(request.stallTimeoutMs > 0 ? request.stallTimeoutMs : network.stallTimeoutMs());
    m_overallTimer.setSingleShot(true);
    m_overallTimer.setInterval(network.overallTimeoutMs());
    for (QTimer* bound : {&m_stallTimer, &m_overallTimer}) {
        QObject::connect(bound, &QTimer::timeout, &m_context, [this, bound] {
            ExchangeRules::HopEnd hop = hopEnd();
            // judge() looks at a passed bound before anything else, so a partly read answer counts
            // as timed out, not as cut off.
            hop.boundPassedMs = bound->interval();
            apply(ExchangeRules::judge(hop));
        });
    }
}

HelpdeskExchange::~HelpdeskExchange()
{
    if (m_transfer)
        m_transfer->abort();
}

void HelpdeskExchange::start()
{
    m_stallTimer.start();
    // Started only here: redirects and progress renew the stall bound, but this one limits the
    // whole chain.
    m_overallTimer.start();
    startHop();
}

void HelpdeskExchange::abandon()
{
    // Next stays Fail and keepsBody false, so the outcome carries neither cause nor body. After
    // the end this changes nothing, so waiting code may call it unconditionally.
    Verdict verdict;
    verdict.end = ExchangeOutcome::End::Abandoned;
    apply(verdict);
}

void HelpdeskExchange::launch(HelpdeskNetwork& network, const Request& request, QObject* context,
                              std::function<void(const ExchangeOutcome&)> done)
{
    // A child of the network, so that one still running when the program ends goes with it.
    auto* exchange = new HelpdeskExchange(network, request, &network.exchanges());
    // Guards the callback's owner: if it is destroyed first, the exchange still runs to its end
    // but `done` is not called.
    const QPointer<QObject> receiver(context);
    QObject::connect(exchange, &HelpdeskExchange::ended, exchange,
                     [exchange, receiver, done = std::move(done)] {
                         // Deletion is deferred, so the outcome passed to `done` by reference
                         // stays valid during the call.
                         exchange->deleteLater();
                         if (receiver && !QCoreApplication::closingDown())
                             done(exchange->outcome());
                     });
    exchange->start();
}

void HelpdeskExchange::startHop()
{
    // A step like any other: the exchange's bounds run while the proxy is looked up.
    m_network.lookUpProxy(m_request.url, &m_context, [this](const QNetworkProxy& proxy) {
        // The exchange may have ended during the lookup; a late proxy must not open a connection
        // then.
        if (!m_ended)
            connectThrough(proxy);
    });
}

void HelpdeskExchange::connectThrough(const QNetworkProxy& proxy)
{
    const QUrl& url = m_request.url;
    m_transfer = new HttpTransfer(m_request, proxy, m_network.tlsConfigurationFor(url),
                                  ExchangeRules::MaxBodySize, &m_context);
    m_transfer->shareTlsContext(m_network.tlsContexts());
    QObject::connect(m_transfer, &HttpTransfer::progress, &m_context, [this] { m_stallTimer.start(); });
    // Before any request byte is sent: a server without a pinned key gets nothing.
    QObject::connect(m_transfer, &HttpTransfer::encrypted, &m_context, [this] {
        if (m_network.peerPinned(m_transfer->tlsSession()))
            return;
        ExchangeRules::HopEnd hop = hopEnd();
        hop.tls = TlsFailure::PinMismatch;
        apply(ExchangeRules::judge(hop));
    });
    QObject::connect(m_transfer, &HttpTransfer::finished, &m_context, [this] { onHopEnd(); });
    m_transfer->start();
}

ExchangeRules::HopEnd HelpdeskExchange::hopEnd() const
{
    ExchangeRules::HopEnd hop;
    hop.url = m_request.url;
    hop.post = m_request.method == "POST";
    hop.redirects = m_redirects;
    // Ended while a hop's proxy was looked up: nothing of an answer is known.
    if (!m_transfer)
        return hop;
    const HttpTransfer& transfer = *m_transfer;
    hop.response = transfer.response();
    const std::optional<QAbstractSocket::SocketError> error = transfer.socketError();
    // With no socket error the optional is empty and the comparison is false.
    hop.tls = tlsFailureOf(transfer.sslErrors(), error == QAbstractSocket::SslHandshakeFailedError);
    hop.requestRefused = transfer.requestRefused();
    hop.socketError = error;
    hop.socketErrorText = transfer.socketErrorText();
    hop.throughProxy = transfer.throughProxy();
    hop.answerStarted = transfer.answerStarted();
    return hop;
}

void HelpdeskExchange::onHopEnd()
{
    // apply() aborts the transfer, and an end signalled after that must not be judged again.
    if (m_ended)
        return;
    const Verdict verdict = ExchangeRules::judge(hopEnd());
    if (verdict.next != Verdict::Next::Follow)
        return apply(verdict);
    // Counted after judge(), which adds the pending redirect itself: with 50 followed, 50 + 1
    // exceeds MaxRedirects and the next one fails.
    ++m_redirects;
    // The old body is read before the assignment replaces m_request; a redirect that turns the
    // post into a GET drops it.
    m_request = ExchangeRules::hopRequest(verdict.target, m_userAgent, verdict.post,
                                          verdict.post ? m_request.body : QByteArray());
    m_transfer->deleteLater(); // it is still emitting its end
    m_transfer = nullptr;
    m_stallTimer.start();
    startHop();
}

void HelpdeskExchange::apply(const Verdict& verdict)
{
    if (m_ended)
        return;
    // Set before abort() and ended(), so that whatever they trigger finds the exchange already
    // over and cannot replace the outcome.
    m_ended = true;
    m_stallTimer.stop();
    m_overallTimer.stop();
    if (m_transfer)
        m_transfer->abort();
    // Ended while a hop's proxy was looked up: no answer came.
    const HttpResponseReader unanswered(0);
    m_outcome = ExchangeRules::outcomeOf(verdict, m_transfer ? m_transfer->response() : unanswered);
    emit ended();
}
