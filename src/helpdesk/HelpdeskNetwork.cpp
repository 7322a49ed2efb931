/*
 * Supplies what helpdesk exchanges have in common: a proxy for a url, the TLS set-up for https and
 * the check of pinned keys. A proxy comes either from the fixed choice or from a look-up through a
 * factory, and both answers arrive by callback. The TLS set-up and the system's authorities are
 * read on first need and then kept in mutable members without a lock, so the const methods that
 * fill them must not run on two threads at once.
 */
#include "HelpdeskNetwork.h"

#include <QHostAddress>
#include <QNetworkProxyFactory>

namespace {

// The system's configuration as Qt's own sockets take it: loopback addresses always directly.
class SystemProxyFactory : public QNetworkProxyFactory
{
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override
    {
        const QString host = query.url().host();
        QHostAddress address;
        if (host == QLatin1String("localhost") || host.startsWith(QLatin1String("localhost.")) ||
            (address.setAddress(host) && address.isLoopback()))
            return {QNetworkProxy::NoProxy};
        return systemProxyForQuery(query);
    }
};

} // namespace

HelpdeskNetwork::HelpdeskNetwork(int stallTimeoutMs, TlsPolicy tls, int overallTimeoutMs, ProxyChoice proxy)
    : m_stallTimeoutMs(stallTimeoutMs), m_overallTimeoutMs(overallTimeoutMs), m_tls(std::move(tls)),
      m_proxy(std::move(proxy.fixed)),
      m_proxyLookup(std::make_unique<ProxyLookup>(
          proxy.factory ? std::move(proxy.factory) : std::make_shared<SystemProxyFactory>(), proxy.keepMs))
{}

std::optional<QSslConfiguration> HelpdeskNetwork::tlsConfigurationFor(const QUrl& url) const
{
    if (url.scheme() != QLatin1String("https"))
        return std::nullopt;
    if (!m_tlsConfiguration)
        m_tlsConfiguration = m_tls.configuration();
    return m_tlsConfiguration;
}

void HelpdeskNetwork::lookUpProxy(const QUrl& url, QObject* context,
                                  std::function<void(const QNetworkProxy&)> found)
{
    if (m_proxy) {
        // Still from the event loop, as every look-up's answer comes.
        QMetaObject::invokeMethod(
            context, [found = std::move(found), proxy = *m_proxy] { found(proxy); }, Qt::QueuedConnection);
        return;
    }
    m_proxyLookup->lookUp(url, context, std::move(found));
}

bool HelpdeskNetwork::peerPinned(const QSslConfiguration& peer) const
{
    if (m_tls.pins.isEmpty())
        return true;
    // Stays unread while no pins are set, because of the return above; an empty list still counts
    // as read, since the optional then holds a value.
    if (!m_systemAuthorities)
        m_systemAuthorities = QSslConfiguration::systemCaCertificates();
    return m_tls.peerPinned(peer.peerCertificate(), peer.peerCertificateChain(), *m_systemAuthorities);
}

std::unique_ptr<HelpdeskNetwork> makeHelpdeskNetwork(int stallTimeoutMs, TlsPolicy tls, int overallTimeoutMs,
                                                     ProxyChoice proxy)
{
    return std::make_unique<HelpdeskNetwork>(stallTimeoutMs, std::move(tls), overallTimeoutMs,
                                             std::move(proxy));
}
