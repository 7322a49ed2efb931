#pragma once

#include "http/ProxyChoice.h"
#include "http/ProxyLookup.h"
#include "http/TlsContextShare.h"
#include "http/TlsPolicy.h"

#include <QNetworkProxy>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

// What every exchange with the helpdesk server shares: the bounds it keeps, the verification of https
// servers, and the proxy it goes through (the choice it is made with; by default the system's
// configuration: http_proxy, https_proxy and no_proxy on Linux, loopback addresses always directly), looked
// up for each exchange and never set for the whole process. Redirects are followed on the helpdesk host only,
// and no answer is cached (see ExchangeRules). The exchanges run on the UI thread's event loop; only the
// proxy is looked up on a thread of its own (see ProxyLookup), and nothing but the exchange that asked waits
// for its answer.
class HelpdeskNetwork
{
public:
    static constexpr int DefaultStallTimeoutMs = 10000;
    static constexpr int DefaultOverallTimeoutMs = 30000;

    explicit HelpdeskNetwork(int stallTimeoutMs = DefaultStallTimeoutMs, TlsPolicy tls = {},
                             int overallTimeoutMs = DefaultOverallTimeoutMs, ProxyChoice proxy = {});

    // How long an exchange may make no progress (connecting, sending, receiving) before it fails.
    int stallTimeoutMs() const { return m_stallTimeoutMs; }
    // How long a whole exchange may take, redirects included, however steadily its bytes arrive.
    int overallTimeoutMs() const { return m_overallTimeoutMs; }
    const TlsPolicy& tls() const { return m_tls; }
    // The TLS set-up a request to url carries, made on first need: loading the TLS library and the
    // system's authorities costs start-up time and megabytes that a helpdesk spoken to over http never
    // needs. The pins are checked on every handshake.
    std::optional<QSslConfiguration> tlsConfigurationFor(const QUrl& url) const;
    // Finds the proxy a request to url goes through and hands it to `found` from this thread's event
    // loop, unless `context` is gone by then; NoProxy for a direct connection.
    void lookUpProxy(const QUrl& url, QObject* context, std::function<void(const QNetworkProxy&)> found);
    // The parent of exchanges that nobody waits for: they end with it.
    QObject& exchanges() { return m_exchanges; }
    // Whether the server of this handshake passes PIN_SHA256 (see TlsPolicy::peerPinned). The system's
    // authorities are read on the first handshake that needs them.
    bool peerPinned(const QSslConfiguration& peer) const;
    // The TLS context that the https exchanges made with tlsConfigurationFor share, set up once rather than
    // for every handshake.
    TlsContextShare& tlsContexts() { return m_tlsContexts; }

private:
    int m_stallTimeoutMs;
    int m_overallTimeoutMs;
    TlsPolicy m_tls;
    std::optional<QNetworkProxy> m_proxy;
    std::unique_ptr<ProxyLookup> m_proxyLookup;
    QObject m_exchanges;
    mutable std::optional<QSslConfiguration> m_tlsConfiguration;
    TlsContextShare m_tlsContexts;
    mutable std::optional<QList<QSslCertificate>> m_systemAuthorities;
};

std::unique_ptr<HelpdeskNetwork>
makeHelpdeskNetwork(int stallTimeoutMs = HelpdeskNetwork::DefaultStallTimeoutMs, TlsPolicy tls = {},
                    int overallTimeoutMs = HelpdeskNetwork::DefaultOverallTimeoutMs, ProxyChoice proxy = {});
