#pragma once

#include <QHash>
#include <QHostAddress>

// Slows down password guessing per client address: after a few free failures, each further failure
// makes that address wait twice as long before its next attempt is looked at, up to a minute. Other
// addresses are not affected, and a success clears the address's record.
class FailureThrottle
{
public:
    static constexpr int freeFailures = 3;
    static constexpr qint64 firstDelayMs = 1000;
    static constexpr qint64 maxDelayMs = 60000;
    // Bounds the memory a crowd of addresses can take; the stalest records go first.
    static constexpr int maxTracked = 4096;

    // Milliseconds the address must still wait; 0 when its attempt may be checked now.
    qint64 waitFor(const QHostAddress& address, qint64 nowMs) const;
    void failed(const QHostAddress& address, qint64 nowMs);
    void succeeded(const QHostAddress& address);

private:
    struct Record
    {
        int failures = 0;
        qint64 lastFailure = 0;
        qint64 blockedUntil = 0;
    };

    void forgetStale(qint64 nowMs);
    static QString key(const QHostAddress& address);

    QHash<QString, Record> m_records;
};
