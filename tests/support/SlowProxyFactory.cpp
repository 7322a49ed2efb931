/*
 * Blocks each look-up on a wait condition until release() has opened the gate and the minimum time
 * is over. One mutex guards the members that change; waiting gives it up, so the test can release
 * and read the counts meanwhile.
 */
#include "SlowProxyFactory.h"

#include <QDeadlineTimer>

namespace {

constexpr int GiveUpMs = 60000;

} // namespace

QList<QNetworkProxy> SlowProxyFactory::queryProxy(const QNetworkProxyQuery& query)
{
    QMutexLocker lock(&m_mutex);
    m_urls.append(query.url());
    m_threads.append(std::this_thread::get_id());
    const QDeadlineTimer minimum(m_minimumMs);
    const QDeadlineTimer giveUp(GiveUpMs);
    while (!m_open && !giveUp.hasExpired())
        m_released.wait(&m_mutex, giveUp);
    // A release also wakes this wait, hence the loop: the thread sleeps again until the minimum
    // has passed.
    while (!minimum.hasExpired())
        m_released.wait(&m_mutex, minimum);
    ++m_answered;
    return {QNetworkProxy::NoProxy};
}

void SlowProxyFactory::release()
{
    QMutexLocker lock(&m_mutex);
    m_open = true;
    m_released.wakeAll();
}

int SlowProxyFactory::asked() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_urls.size());
}

int SlowProxyFactory::answered() const
{
    QMutexLocker lock(&m_mutex);
    return m_answered;
}

QList<QUrl> SlowProxyFactory::urls() const
{
    QMutexLocker lock(&m_mutex);
    return m_urls;
}

bool SlowProxyFactory::askedOn(std::thread::id thread) const
{
    QMutexLocker lock(&m_mutex);
    return m_threads.contains(thread);
}
