#pragma once

#include <QString>
#include <QUrl>

class HelpdeskNetwork;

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

// Synchronous GETs whose body is scanned between markers (the program's GetConfirmation and
// Operators). Shows nothing; every failure is an empty result.
class ScannedFetchClient
{
public:
    explicit ScannedFetchClient(HelpdeskNetwork& network);

    // Runs a local event loop until the exchange ends: other handlers may run before it returns.
    ScanResult FetchScanned(const QUrl& url, const ScanMarkers& markers);
    ScanResult FetchScanned(const ScannedFetch& fetch) { return FetchScanned(fetch.url, fetch.markers); }

private:
    HelpdeskNetwork& m_network;
};
