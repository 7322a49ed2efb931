#pragma once

#include <QNetworkAccessManager>

#include <memory>

// The program's one network access manager, set up for the helpdesk exchanges, and the bound every
// exchange on it keeps: the system proxy configuration (http_proxy and no_proxy on Linux) and
// redirects followed on the helpdesk host only (see SynchronousExchange). Caching is switched off per request
// by the exchange itself.
class HelpdeskNetwork
{
public:
    static constexpr int DefaultStallTimeoutMs = 10000;
    static constexpr int DefaultOverallTimeoutMs = 30000;

    explicit HelpdeskNetwork(int stallTimeoutMs = DefaultStallTimeoutMs,
                             int overallTimeoutMs = DefaultOverallTimeoutMs);

    QNetworkAccessManager& manager() { return m_manager; }
    // How long an exchange may make no progress (connecting, sending, receiving) before it fails.
    int stallTimeoutMs() const { return m_stallTimeoutMs; }
    // How long a whole exchange may take, redirects included, however steadily its bytes arrive.
    int overallTimeoutMs() const { return m_overallTimeoutMs; }

private:
    QNetworkAccessManager m_manager;
    int m_stallTimeoutMs;
    int m_overallTimeoutMs;
};

std::unique_ptr<HelpdeskNetwork>
makeHelpdeskNetwork(int stallTimeoutMs = HelpdeskNetwork::DefaultStallTimeoutMs,
                    int overallTimeoutMs = HelpdeskNetwork::DefaultOverallTimeoutMs);
