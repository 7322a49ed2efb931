#pragma once

#include <QList>
#include <QMutex>
#include <QNetworkProxyFactory>
#include <QUrl>
#include <QWaitCondition>

#include <thread>

// A proxy factory that answers "no proxy" as slowly as a system look-up that searches the network for a
// proxy script: each look-up blocks the thread that asks until the test releases it, and at least
// `minimumMs` after it began. Without a release it gives up waiting after a minute, so that a test that
// failed halfway leaves no thread behind for ever.
class SlowProxyFactory : public QNetworkProxyFactory
{
public:
    explicit SlowProxyFactory(int minimumMs = 0) : m_minimumMs(minimumMs) {}

    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override;

    // Lets every look-up, present and future, answer once its minimum has passed.
    void release();

    int asked() const;    // look-ups begun
    int answered() const; // look-ups that returned their answer
    QList<QUrl> urls() const;
    // Whether any look-up ran on this thread.
    bool askedOn(std::thread::id thread) const;

private:
    const int m_minimumMs;
    mutable QMutex m_mutex;
    QWaitCondition m_released;
    bool m_open = false;
    int m_answered = 0;
    QList<QUrl> m_urls;
    QList<std::thread::id> m_threads;
};
