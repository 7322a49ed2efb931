#include "HelpdeskNetwork.h"

#include <QNetworkProxyFactory>

HelpdeskNetwork::HelpdeskNetwork(int stallTimeoutMs, HelpdeskTls tls, int overallTimeoutMs)
    : m_stallTimeoutMs(stallTimeoutMs), m_overallTimeoutMs(overallTimeoutMs), m_tls(std::move(tls))
{
    m_manager.setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
}

std::optional<QSslConfiguration> HelpdeskNetwork::tlsConfigurationFor(const QUrl& url) const
{
    if (url.scheme() != QLatin1String("https") && m_tls.authorities.isEmpty())
        return std::nullopt;
    if (!m_tlsConfiguration)
        m_tlsConfiguration = m_tls.configuration();
    return m_tlsConfiguration;
}

std::unique_ptr<HelpdeskNetwork> makeHelpdeskNetwork(int stallTimeoutMs, HelpdeskTls tls,
                                                     int overallTimeoutMs)
{
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    return std::make_unique<HelpdeskNetwork>(stallTimeoutMs, std::move(tls), overallTimeoutMs);
}
