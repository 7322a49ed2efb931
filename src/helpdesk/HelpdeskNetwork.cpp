#include "HelpdeskNetwork.h"

#include <QNetworkProxyFactory>

HelpdeskNetwork::HelpdeskNetwork(int stallTimeoutMs) : m_stallTimeoutMs(stallTimeoutMs)
{
    m_manager.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

std::unique_ptr<HelpdeskNetwork> makeHelpdeskNetwork(int stallTimeoutMs)
{
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    return std::make_unique<HelpdeskNetwork>(stallTimeoutMs);
}
