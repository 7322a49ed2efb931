#include "ProxyLookup.h"

#include <QNetworkProxyFactory>

#include <mutex>
#include <thread>

namespace {

// The first that can carry an exchange of its own: caching proxies cannot tunnel https, and every
// exchange asks the server itself.
QNetworkProxy firstUsable(const QList<QNetworkProxy>& proxies)
{
    for (const QNetworkProxy& proxy : proxies) {
        switch (proxy.type()) {
        case QNetworkProxy::HttpProxy:
        case QNetworkProxy::Socks5Proxy:
        case QNetworkProxy::NoProxy:
            return proxy;
        default:
            break;
        }
    }
    return QNetworkProxy::NoProxy;
}

} // namespace

struct ProxyLookup::Answers
{
    std::mutex mutex;
    QObject* receiver = nullptr; // null once the lookup is gone
};

ProxyLookup::ProxyLookup(std::shared_ptr<QNetworkProxyFactory> factory, int keepMs)
    : m_factory(std::move(factory)), m_keepMs(keepMs), m_answers(std::make_shared<Answers>())
{
    m_answers->receiver = &m_receiver;
}

ProxyLookup::~ProxyLookup()
{
    // A thread still asking finishes on its own; its answer goes nowhere.
    const std::lock_guard lock(m_answers->mutex);
    m_answers->receiver = nullptr;
}

void ProxyLookup::lookUp(const QUrl& url, QObject* context, std::function<void(const QNetworkProxy&)> found)
{
    const auto known = m_known.constFind(url);
    if (known != m_known.cend() && !known->keptUntil.hasExpired()) {
        QMetaObject::invokeMethod(
            context, [found = std::move(found), proxy = known->proxy] { found(proxy); },
            Qt::QueuedConnection);
        return;
    }
    QList<Asker>& asking = m_asking[url];
    asking.append({context, std::move(found)});
    if (asking.size() > 1)
        return;
    std::thread([this, answers = m_answers, factory = m_factory, url] {
        const QNetworkProxy proxy = firstUsable(factory->queryProxy(QNetworkProxyQuery(url)));
        // Posted under the lock: the lookup, and its receiver with it, cannot go meanwhile, and an event
        // posted to a receiver that goes later is dropped with it.
        const std::lock_guard lock(answers->mutex);
        if (answers->receiver)
            QMetaObject::invokeMethod(
                answers->receiver, [this, url, proxy] { answered(url, proxy); }, Qt::QueuedConnection);
    }).detach();
}

void ProxyLookup::answered(const QUrl& url, const QNetworkProxy& proxy)
{
    // Every support request polls a URL of its own (its ID is in it): old answers go as new ones come.
    m_known.removeIf([](QHash<QUrl, Known>::iterator known) { return known->keptUntil.hasExpired(); });
    m_known.insert(url, {proxy, QDeadlineTimer(m_keepMs)});
    const QList<Asker> asking = m_asking.take(url);
    for (const Asker& asker : asking)
        if (asker.context)
            asker.found(proxy);
}
