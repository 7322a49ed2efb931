#pragma once

#include "HelpdeskTls.h"

#include <QNetworkAccessManager>
#include <QUrl>

#include <deque>
#include <memory>
#include <optional>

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

    QNetworkAccessManager& manager() { return *m_manager; }
    // Later exchanges go to a fresh manager. For an exchange given up before its head ended: Qt reads a
    // plain-http head one byte per system call on its network thread and returns to that thread's events
    // only when no byte is waiting, so a server that keeps sending a head holds the thread, the abort and
    // every exchange behind it. The old manager is kept while its exchanges may still end (destroying it
    // waits up to 5 s for a held thread); the oldest beyond a few goes.
    void setManagerAside();
    // How long an exchange may make no progress (connecting, sending, receiving) before it fails.
    int stallTimeoutMs() const { return m_stallTimeoutMs; }
    // How long a whole exchange may take, redirects included, however steadily its bytes arrive.
    int overallTimeoutMs() const { return m_overallTimeoutMs; }
    const HelpdeskTls& tls() const { return m_tls; }
    // The TLS set-up a request to url carries, made on first need: loading the TLS library and the
    // system's authorities costs start-up time and megabytes that a helpdesk spoken to over http never
    // needs. An http request carries it only when CA_FILE adds authorities, which a redirect to https on
    // the same host needs; otherwise Qt's defaults verify such a redirect the same way (the peer and its
    // name, TLS 1.2 at least), and the pins are checked on every handshake.
    std::optional<QSslConfiguration> tlsConfigurationFor(const QUrl& url) const;
    // Whether the server of this handshake passes PIN_SHA256 (see HelpdeskTls::peerPinned). The system's
    // authorities are read on the first handshake that needs them.
    bool peerPinned(const QSslConfiguration& peer) const;

private:
    int m_stallTimeoutMs;
    int m_overallTimeoutMs;
    HelpdeskTls m_tls;
    std::unique_ptr<QNetworkAccessManager> m_manager;
    std::deque<std::unique_ptr<QNetworkAccessManager>> m_setAside;
    mutable std::optional<QSslConfiguration> m_tlsConfiguration;
    mutable std::optional<QList<QSslCertificate>> m_systemAuthorities;
};

std::unique_ptr<HelpdeskNetwork>
makeHelpdeskNetwork(int stallTimeoutMs = HelpdeskNetwork::DefaultStallTimeoutMs, HelpdeskTls tls = {},
                    int overallTimeoutMs = HelpdeskNetwork::DefaultOverallTimeoutMs);
