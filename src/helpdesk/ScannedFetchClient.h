#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class ExchangeWaiting;
class HelpdeskNetwork;
class QObject;

// Where the wanted text stands in a reply: after ScanFirst, between ScanFrom and ScanTo.
struct ScanMarkers
{
    QString ScanFirst;
    QString ScanFrom;
    QString ScanTo;
};

// One scanned fetch, complete.
struct ScannedFetch
{
    QUrl url;
    ScanMarkers markers;
};

struct ScanResult
{
    bool found = false; // all three markers found
    QString text;       // between ScanFrom and ScanTo; empty when the run failed or a marker was missing
};

// GETs whose body is scanned between markers (the program's GetConfirmation and Operators). Shows
// nothing; every failure is an empty result.
class ScannedFetchClient
{
public:
    explicit ScannedFetchClient(HelpdeskNetwork& network);

    // Waits for the exchange as `waiting` does: with the control floor's, other handlers may run before
    // it returns. A fetch that the waiting abandons is an empty result.
    ScanResult FetchScanned(const QUrl& url, const ScanMarkers& markers, const ExchangeWaiting& waiting);
    ScanResult FetchScanned(const ScannedFetch& fetch, const ExchangeWaiting& waiting)
    {
        return FetchScanned(fetch.url, fetch.markers, waiting);
    }

    // Returns at once and runs no event loop; `done` gets the result from the event loop later, unless
    // `context` is gone by then.
    void FetchScannedLater(const ScannedFetch& fetch, QObject* context,
                           std::function<void(const ScanResult&)> done);

private:
    HelpdeskNetwork& m_network;
};
