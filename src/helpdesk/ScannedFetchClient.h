#pragma once

#include <QString>

class QNetworkAccessManager;

// What a scanned fetch looks for, and the result of its last run.
struct ScanItem
{
    QString URL;
    QString ScanFirst;
    QString ScanFrom;
    QString ScanTo;
    QString text;       // between ScanFrom and ScanTo; empty when the run failed or a marker was missing
    bool found = false; // all three markers found
};

struct ScanResult
{
    bool found = false;
    QString text;
};

// A synchronous GET whose body is scanned between markers (the program's GetConfirmation and
// Operators). Shows nothing; every failure is an empty result.
class ScannedFetchClient
{
public:
    explicit ScannedFetchClient(QNetworkAccessManager& network);

    ScanItem& item() { return m_item; }
    const ScanItem& item() const { return m_item; }

    ScanResult FetchScanned();

private:
    QNetworkAccessManager& m_network;
    ScanItem m_item;
};
