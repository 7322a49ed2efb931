#include "ScannedFetchClient.h"

#include "ReplyScan.h"
#include "SynchronousExchange.h"
#include "Windows1250.h"
#include "WireUrl.h"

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

ScannedFetchClient::ScannedFetchClient(QNetworkAccessManager& network) : m_network(network) {}

ScanResult ScannedFetchClient::FetchScanned()
{
    SynchronousExchange::Request request;
    request.url = wireUrl(m_item.URL);
    request.userAgent = QByteArrayLiteral("WebData");
    // Taken before the exchange: a handler running inside it may touch the item.
    const QByteArray first = Windows1250::encode(m_item.ScanFirst);
    const QByteArray from = Windows1250::encode(m_item.ScanFrom);
    const QByteArray to = Windows1250::encode(m_item.ScanTo);

    const ExchangeOutcome outcome = SynchronousExchange::run(m_network, request);
    ScanResult result;
    if (bodyUsable(outcome)) {
        // Only the extracted bytes are decoded; the body may be megabytes.
        const ScannedBytes scanned = scanReply(outcome.body, first, from, to);
        result = {scanned.found, Windows1250::decode(scanned.text)};
    }
    m_item.found = result.found;
    m_item.text = result.text;
    return result;
}
