#pragma once

#include <QObject>
#include <QTimer>

// A timer for which an interval of 0 or less means "never fires" (a bare QTimer with interval 0
// fires continuously). Enabled and interval are independent, as the window's timers are.
class IntervalTimer : public QObject
{
    Q_OBJECT
public:
    explicit IntervalTimer(int intervalMs, QObject* parent = nullptr);

    void setInterval(int intervalMs); // an enabled timer restarts its count from the change
    int interval() const { return m_interval; }
    void setEnabled(bool enabled); // enabling an enabled timer changes nothing
    bool isEnabled() const { return m_enabled; }

signals:
    void timeout();

private:
    void apply();

    QTimer m_timer;
    int m_interval;
    bool m_enabled = false;
};
