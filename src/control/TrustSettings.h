#pragma once

#include "http/TlsPolicy.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// What CA_FILE and PIN_SHA256 hold: the TLS policy the exchanges take, and the start-up log lines about
// what in them could not be used (the rest still applies).
struct TrustSettings
{
    TlsPolicy policy;
    QStringList problems;

    // From caPem, the text of the file caFile (none when caFile is empty; the caller reads the file and says
    // when it could not), and the comma-separated base64 pins.
    static TrustSettings load(const QString& caFile, const QByteArray& caPem, const QString& pinsText);
};
