#include "HelpdeskNetwork.h"

#include <QNetworkProxyFactory>

namespace {

constexpr std::size_t MaxManagersSetAside = 4;

} // namespace

HelpdeskNetwork::HelpdeskNetwork(int stallTimeoutMs, HelpdeskTls tls, int overallTimeoutMs)
    : m_stallTimeoutMs(stallTimeoutMs), m_overallTimeoutMs(overallTimeoutMs), m_tls(std::move(tls)),
      m_manager(std::make_unique<QNetworkAccessManager>())
{}

void HelpdeskNetwork::setManagerAside()
{
    auto fresh = std::make_unique<QNetworkAccessManager>();
    fresh->setProxy(m_manager->proxy());
    m_setAside.push_back(std::exchange(m_manager, std::move(fresh)));
    if (m_setAside.size() > MaxManagersSetAside)
        m_setAside.pop_front();
}

std::optional<QSslConfiguration> HelpdeskNetwork::tlsConfigurationFor(const QUrl& url) const
{
    if (url.scheme() != QLatin1String("https") && m_tls.authorities.isEmpty())
        return std::nullopt;
    if (!m_tlsConfiguration)
        m_tlsConfiguration = m_tls.configuration();
    return m_tlsConfiguration;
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
