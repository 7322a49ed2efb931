#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkProxy>

#include <memory>
#include <optional>

class LogonAuthentication;

// How one transfer answers an HTTP proxy that asks for credentials (407): NTLM or Negotiate where the
// platform answers them with the logged-on user's credentials (LogonAuthentication), Basic only with the
// user and password of the proxy setting, anything else not at all; never with a prompt. Each scheme is
// tried once, so a proxy that refuses the answer ends the handshake rather than repeating it.
class ProxyAuthenticator
{
public:
    explicit ProxyAuthenticator(const QNetworkProxy& proxy);
    ~ProxyAuthenticator();

    // Basic before the proxy asks, when the setting carries a user name (plain http has always sent it).
    QByteArray basicUpFront();
    // The Proxy-Authorization value answering a 407's Proxy-Authenticate items; none when they cannot be
    // answered, or no longer.
    std::optional<QByteArray> answer(const QList<QByteArray>& proxyAuthenticate);
    // Whether the value just given expects a further challenge on the same connection (NTLM's first step).
    bool awaitsChallenge() const;

private:
    std::optional<QByteArray> continueHandshake(const QList<QByteArray>& proxyAuthenticate);

    QNetworkProxy m_proxy;
    std::unique_ptr<LogonAuthentication> m_logon;
    QByteArray m_logonScheme;
    bool m_logonTried = false;
    bool m_basicSent = false;
};
