#include "HelpdeskNetwork.h"

#include <QNetworkProxyFactory>

HelpdeskNetwork::HelpdeskNetwork(int stallTimeoutMs, HelpdeskTls tls)
    : m_stallTimeoutMs(stallTimeoutMs), m_tls(std::move(tls)), m_tlsConfiguration(m_tls.configuration())
{
    m_manager.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

std::unique_ptr<HelpdeskNetwork> makeHelpdeskNetwork(int stallTimeoutMs, HelpdeskTls tls)
{
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    return std::make_unique<HelpdeskNetwork>(stallTimeoutMs, std::move(tls));
}
