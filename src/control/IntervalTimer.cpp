/*
 * Drives one QTimer from two independent settings, the interval and the enabled flag; both setters
 * hand over to apply(), which starts or stops it.
 */
#include "IntervalTimer.h"

IntervalTimer::IntervalTimer(int intervalMs, QObject* parent) : QObject(parent), m_interval(intervalMs)
{
    connect(&m_timer, &QTimer::timeout, this, &IntervalTimer::timeout);
}

void IntervalTimer::setInterval(int intervalMs)
{
    m_interval = intervalMs;
    apply();
}

void IntervalTimer::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    apply();
}

void IntervalTimer::apply()
{
    // Starting a running QTimer begins its count again.
    if (m_enabled && m_interval > 0)
        m_timer.start(m_interval);
    else
        m_timer.stop();
}
