#include "ScannedFetchClient.h"

#include "ExchangeWaiting.h"
#include "HelpdeskExchange.h"
#include "ReplyScan.h"
#include "Windows1250.h"

#include <QTimer>

namespace {

bool statusAccepted(int status)
{
    return (status >= 200 && status < 300) || status == 500;
}

// A body that broke off after some bytes is scanned as far as it came.
bool bodyUsable(const ExchangeOutcome& outcome)
{
    const bool ended =
        outcome.end == ExchangeOutcome::End::Complete || outcome.end == ExchangeOutcome::End::FailedAfterHead;
    return ended && statusAccepted(outcome.status) && !outcome.body.isEmpty();
}

HelpdeskExchange::Request requestFor(const QUrl& url)
{
    // An unusable SERVER setting leaves the URL empty: nothing is sent anywhere.
    if (url.host().isEmpty())
        return {};
    HelpdeskExchange::Request request;
    request.url = url;
    request.userAgent = QByteArrayLiteral("WebData");
    return request;
}

ScanResult scanned(const ExchangeOutcome& outcome, const ScanMarkers& markers)
{
    if (!bodyUsable(outcome))
        return {};
    // Only the extracted bytes are decoded; the body may be megabytes.
    const ScannedBytes found =
        scanReply(outcome.body, Windows1250::encode(markers.ScanFirst), Windows1250::encode(markers.ScanFrom),
                  Windows1250::encode(markers.ScanTo));
    return {found.found, Windows1250::decode(found.text)};
}

} // namespace

ScannedFetchClient::ScannedFetchClient(HelpdeskNetwork& network) : m_network(network) {}

ScanResult ScannedFetchClient::FetchScanned(const QUrl& url, const ScanMarkers& markers,
                                            const ExchangeWaiting& waiting)
{
    // An unusable SERVER setting leaves the URL empty: nothing is sent anywhere.
    if (url.host().isEmpty())
        return {};
    HelpdeskExchange exchange(m_network, requestFor(url));
    exchange.start();
    waiting.waitFor(exchange);
    return scanned(exchange.outcome(), markers);
}

void ScannedFetchClient::FetchScannedLater(const ScannedFetch& fetch, QObject* context,
                                           std::function<void(const ScanResult&)> done)
{
    if (fetch.url.host().isEmpty()) {
        // Still from the event loop, as every answer comes.
        QTimer::singleShot(0, context, [done = std::move(done)] { done({}); });
        return;
    }
    HelpdeskExchange::launch(m_network, requestFor(fetch.url), context,
                             [markers = fetch.markers, done = std::move(done)](
                                 const ExchangeOutcome& outcome) { done(scanned(outcome, markers)); });
}
