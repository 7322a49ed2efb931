#pragma once

#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QNetworkProxy>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>

class QNetworkProxyFactory;

// Which proxy a request goes through, asked of a proxy factory on a thread of its own: the system's answer
// can take seconds (on Windows it may look for a proxy script on the network and run it), and nothing on
// the asking thread waits for it. An answer is kept per URL for a while; a URL asked for again while its
// answer is on the way waits for that answer. Used on the thread that made it.
class ProxyLookup
{
public:
    static constexpr int DefaultKeepMs = 30000;

    explicit ProxyLookup(std::shared_ptr<QNetworkProxyFactory> factory, int keepMs = DefaultKeepMs);
    ~ProxyLookup();
    ProxyLookup(const ProxyLookup&) = delete;
    ProxyLookup& operator=(const ProxyLookup&) = delete;

    // Returns at once; `found` runs from this thread's event loop with the first proxy of the answer that
    // can carry an exchange of its own (NoProxy: a direct connection), unless `context` is gone by then.
    void lookUp(const QUrl& url, QObject* context, std::function<void(const QNetworkProxy&)> found);

private:
    struct Asker
    {
        QPointer<QObject> context;
        std::function<void(const QNetworkProxy&)> found;
    };
    struct Known
    {
        QNetworkProxy proxy;
        QDeadlineTimer keptUntil;
    };
    struct Answers; // shared with the threads that ask, which may outlive the lookup

    void answered(const QUrl& url, const QNetworkProxy& proxy);

    std::shared_ptr<QNetworkProxyFactory> m_factory;
    int m_keepMs;
    QObject m_receiver; // the threads' answers arrive here, on this thread
    std::shared_ptr<Answers> m_answers;
    QHash<QUrl, Known> m_known;
    QHash<QUrl, QList<Asker>> m_asking;
};
