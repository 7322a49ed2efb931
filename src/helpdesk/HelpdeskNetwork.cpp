#include "HelpdeskNetwork.h"

#include <QNetworkProxyFactory>

std::unique_ptr<QNetworkAccessManager> makeHelpdeskNetwork()
{
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    auto network = std::make_unique<QNetworkAccessManager>();
    network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    return network;
}
