#include "HelpdeskNetwork.h"

#include <QNetworkProxyFactory>

HelpdeskNetwork::HelpdeskNetwork(int stallTimeoutMs, int overallTimeoutMs)
    : m_stallTimeoutMs(stallTimeoutMs), m_overallTimeoutMs(overallTimeoutMs)
{
    m_manager.setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
}

std::unique_ptr<HelpdeskNetwork> makeHelpdeskNetwork(int stallTimeoutMs, int overallTimeoutMs)
{
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    return std::make_unique<HelpdeskNetwork>(stallTimeoutMs, overallTimeoutMs);
}
