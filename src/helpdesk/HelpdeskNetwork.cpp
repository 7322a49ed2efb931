#include "HelpdeskNetwork.h"

#include <QNetworkProxyFactory>

HelpdeskNetwork::HelpdeskNetwork(int stallTimeoutMs, HelpdeskTls tls, int overallTimeoutMs)
    : m_stallTimeoutMs(stallTimeoutMs), m_overallTimeoutMs(overallTimeoutMs), m_tls(std::move(tls))
{}

std::optional<QSslConfiguration> HelpdeskNetwork::tlsConfigurationFor(const QUrl& url) const
{
    if (url.scheme() != QLatin1String("https"))
        return std::nullopt;
    if (!m_tlsConfiguration)
        m_tlsConfiguration = m_tls.configuration();
    return m_tlsConfiguration;
}

QNetworkProxy HelpdeskNetwork::proxyFor(const QUrl& url) const
{
    if (m_proxy)
        return *m_proxy;
    // The first that can carry an exchange of its own: caching proxies cannot tunnel https, and every
    // exchange asks the server itself.
    for (const QNetworkProxy& proxy : QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url))) {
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

bool HelpdeskNetwork::peerPinned(const QSslConfiguration& peer) const
{
    if (m_tls.pins.isEmpty())
        return true;
    if (!m_systemAuthorities)
        m_systemAuthorities = QSslConfiguration::systemCaCertificates();
    return m_tls.peerPinned(peer.peerCertificate(), peer.peerCertificateChain(), *m_systemAuthorities);
}

std::unique_ptr<HelpdeskNetwork> makeHelpdeskNetwork(int stallTimeoutMs, HelpdeskTls tls,
                                                     int overallTimeoutMs)
{
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    return std::make_unique<HelpdeskNetwork>(stallTimeoutMs, std::move(tls), overallTimeoutMs);
}
