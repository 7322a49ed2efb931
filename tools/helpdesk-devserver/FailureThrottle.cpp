/*
 * Keeps a record per client address in a hash and turns a run of failures into a growing block
 * time. A caller asks waitFor before checking an attempt and then reports the outcome through
 * failed or succeeded. The times passed in must come from one clock, since they are stored and
 * later subtracted.
 */
#include "FailureThrottle.h"

#include <algorithm>

QString FailureThrottle::key(const QHostAddress& address)
{
    // One machine on IPv4 and on IPv6-mapped IPv4 is the same client.
    bool isIpv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIpv4);
    return isIpv4 ? QHostAddress(ipv4).toString() : address.toString();
}

qint64 FailureThrottle::waitFor(const QHostAddress& address, qint64 nowMs) const
{
    const auto it = m_records.constFind(key(address));
    if (it == m_records.cend())
        return 0;
    return std::max<qint64>(0, it->blockedUntil - nowMs);
}

void FailureThrottle::failed(const QHostAddress& address, qint64 nowMs)
{
    // The sweep comes before the lookup: erasing entries afterwards could invalidate the reference
    // taken below.
    if (m_records.size() >= maxTracked)
        forgetStale(nowMs);
    Record& record = m_records[key(address)];
    ++record.failures;
    record.lastFailure = nowMs;
    const int beyond = record.failures - freeFailures;
    if (beyond <= 0)
        return;
    // The fourth failure waits 1000 << 0 = 1 s, the fifth 2 s, the ninth 32 s and the tenth the
    // full 60 s. Testing beyond first keeps the shift count at 5 or less, however many failures
    // pile up.
    const qint64 delay = beyond > 6 ? maxDelayMs : std::min(maxDelayMs, firstDelayMs << (beyond - 1));
    record.blockedUntil = nowMs + delay;
}

void FailureThrottle::succeeded(const QHostAddress& address)
{
    m_records.remove(key(address));
}

void FailureThrottle::forgetStale(qint64 nowMs)
{
    // A record whose last failure is older than the longest delay no longer slows anybody down much.
    m_records.removeIf([nowMs](const auto& entry) { return nowMs - entry.value().lastFailure > maxDelayMs; });
    // Reached with work to do only if dropping old records was not enough; it stops one below the
    // limit, leaving room for the new record.
    while (m_records.size() >= maxTracked) {
        const auto oldest =
            std::min_element(m_records.begin(), m_records.end(),
                             [](const Record& a, const Record& b) { return a.lastFailure < b.lastFailure; });
        m_records.erase(oldest);
    }
}
