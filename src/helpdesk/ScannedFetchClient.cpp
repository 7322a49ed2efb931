#include "ScannedFetchClient.h"

#include "ReplyScan.h"
#include "SynchronousExchange.h"
#include "Windows1250.h"

namespace {

bool statusAccepted(int status)
{
    return (status > 0 && status < 300) || status == 500;
}

// A body that broke off after some bytes is scanned as far as it came.
bool bodyUsable(const ExchangeOutcome& outcome)
{
    const bool ended =
        outcome.end == ExchangeOutcome::End::Complete || outcome.end == ExchangeOutcome::End::FailedAfterHead;
    return ended && statusAccepted(outcome.status) && !outcome.body.isEmpty();
}

} // namespace

ScannedFetchClient::ScannedFetchClient(HelpdeskNetwork& network) : m_network(network) {}

ScanResult ScannedFetchClient::FetchScanned(const QUrl& url, const ScanMarkers& markers)
{
    // An unusable SERVER setting leaves the URL empty: nothing is sent anywhere.
    if (url.host().isEmpty())
        return {};
    SynchronousExchange::Request request;
    request.url = url;
    request.userAgent = QByteArrayLiteral("WebData");

    const ExchangeOutcome outcome = SynchronousExchange::run(m_network, request);
    if (!bodyUsable(outcome))
        return {};
    // Only the extracted bytes are decoded; the body may be megabytes.
    const ScannedBytes scanned =
        scanReply(outcome.body, Windows1250::encode(markers.ScanFirst), Windows1250::encode(markers.ScanFrom),
                  Windows1250::encode(markers.ScanTo));
    return {scanned.found, Windows1250::decode(scanned.text)};
}
