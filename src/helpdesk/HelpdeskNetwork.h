#pragma once

#include <QNetworkAccessManager>

#include <memory>

// The program's one network access manager, set up for the helpdesk exchanges, and the bound every
// exchange on it keeps: the system proxy configuration (http_proxy and no_proxy on Linux) and
// redirects followed unless they lead from https to http. Caching is switched off per request by the
// exchange itself.
class HelpdeskNetwork
{
public:
    static constexpr int DefaultStallTimeoutMs = 10000;

    explicit HelpdeskNetwork(int stallTimeoutMs = DefaultStallTimeoutMs);

    QNetworkAccessManager& manager() { return m_manager; }
    // How long an exchange may make no progress (connecting, sending, receiving) before it fails.
    int stallTimeoutMs() const { return m_stallTimeoutMs; }

private:
    QNetworkAccessManager m_manager;
    int m_stallTimeoutMs;
};

std::unique_ptr<HelpdeskNetwork>
makeHelpdeskNetwork(int stallTimeoutMs = HelpdeskNetwork::DefaultStallTimeoutMs);
