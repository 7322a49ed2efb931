/*
 * Builds the TLS policy from the CA and pin settings and gathers a log line for each problem found
 * in them.
 */
#include "TrustSettings.h"

#include "MessageCatalogue.h"

TrustSettings TrustSettings::load(const QString& caFile, const QByteArray& caPem, const QString& pinsText)
{
    TrustSettings trust;
    trust.policy = TlsPolicy::load(caFile.isEmpty() ? QByteArray() : caPem, pinsText);
    // A named file that yields no authority is reported; an empty name is no problem.
    if (!caFile.isEmpty() && trust.policy.authorities.isEmpty())
        trust.problems.append(MessageCatalogue::LogCaFileEmpty + caFile);
    for (const QString& pin : trust.policy.malformedPins)
        trust.problems.append(MessageCatalogue::LogPinInvalid + pin);
    return trust;
}
