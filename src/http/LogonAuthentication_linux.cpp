#include "LogonAuthentication.h"

// Linux has no logged-on user's credentials to offer a proxy: only Basic, from the proxy setting.

QList<QByteArray> LogonAuthentication::schemes()
{
    return {};
}

std::unique_ptr<LogonAuthentication> LogonAuthentication::begin(const QByteArray&, const QString&,
                                                                const QString&, const QString&)
{
    return nullptr;
}
