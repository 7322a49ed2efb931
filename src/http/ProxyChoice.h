#pragma once

#include "ProxyLookup.h"

#include <QNetworkProxy>

#include <memory>
#include <optional>

class QNetworkProxyFactory;

// Which proxy connections go through: a fixed one, or what a factory answers for each URL (asked on a
// thread of its own, possibly several at once, and kept for keepMs). Neither: the system's configuration.
struct ProxyChoice
{
    std::optional<QNetworkProxy> fixed{};
    std::shared_ptr<QNetworkProxyFactory> factory{};
    int keepMs = ProxyLookup::DefaultKeepMs;
};
