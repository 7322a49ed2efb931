#pragma once

#include "HelpdeskTls.h"

#include <QNetworkAccessManager>

#include <memory>

// The program's one network access manager, set up for the helpdesk exchanges, and the bounds every
// exchange on it keeps: the system proxy configuration (http_proxy, https_proxy and no_proxy on Linux),
// redirects followed on the helpdesk host only (see SynchronousExchange), and the verification of https
// servers. Caching is switched off per request by the exchange itself.
class HelpdeskNetwork
{
public:
    static constexpr int DefaultStallTimeoutMs = 10000;
    static constexpr int DefaultOverallTimeoutMs = 30000;

    explicit HelpdeskNetwork(int stallTimeoutMs = DefaultStallTimeoutMs, HelpdeskTls tls = {},
                             int overallTimeoutMs = DefaultOverallTimeoutMs);

    QNetworkAccessManager& manager() { return m_manager; }
    // How long an exchange may make no progress (connecting, sending, receiving) before it fails.
    int stallTimeoutMs() const { return m_stallTimeoutMs; }
    // How long a whole exchange may take, redirects included, however steadily its bytes arrive.
    int overallTimeoutMs() const { return m_overallTimeoutMs; }
    const HelpdeskTls& tls() const { return m_tls; }
    const QSslConfiguration& tlsConfiguration() const { return m_tlsConfiguration; }

private:
    QNetworkAccessManager m_manager;
    int m_stallTimeoutMs;
    int m_overallTimeoutMs;
    HelpdeskTls m_tls;
    QSslConfiguration m_tlsConfiguration;
};

std::unique_ptr<HelpdeskNetwork>
makeHelpdeskNetwork(int stallTimeoutMs = HelpdeskNetwork::DefaultStallTimeoutMs, HelpdeskTls tls = {},
                    int overallTimeoutMs = HelpdeskNetwork::DefaultOverallTimeoutMs);
