/*
 * Turns a proxy's 407 challenges into Proxy-Authorization values. A logon handshake is preferred;
 * while one is held in m_logon, each further answer goes to continueHandshake(). Basic comes in
 * when no logon token could be started, or after a handshake has ended. m_logonTried and
 * m_basicSent outlast the attempts, so repeated 407s run out of answers and end in none.
 */
#include "ProxyAuthenticator.h"

#include "LogonAuthentication.h"

#include <cctype>

namespace {

// Proxy-Authenticate items, already split at commas, start a challenge with a scheme name alone or followed
// by a blank and its token or first parameter; "name=value" items are the parameters of the one before.
struct Challenge
{
    QByteArray scheme;
    QByteArray data;
};

bool isToken(const QByteArray& text)
{
    static const QByteArray extra = "!#$%&'*+-.^_`|~";
    if (text.isEmpty())
        return false;
    // The cast matters: isalnum is undefined for negative values, which a plain char above 127 can
    // be.
    for (const char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && !extra.contains(c))
            return false;
    return true;
}

QList<Challenge> challengesOf(const QList<QByteArray>& items)
{
    QList<Challenge> challenges;
    for (const QByteArray& item : items) {
        const qsizetype blank = item.indexOf(' ');
        const QByteArray scheme = blank < 0 ? item : item.left(blank);
        // "=" is no token character, so realm="x" is skipped here, while Basic realm="x" gives the
        // scheme Basic and the rest as data.
        if (!isToken(scheme))
            continue;
        challenges.append({scheme, blank < 0 ? QByteArray() : item.mid(blank + 1).trimmed()});
    }
    return challenges;
}

// Scheme names match in any case. The pointer leads into the list, which must outlive it.
const Challenge* find(const QList<Challenge>& challenges, const QByteArray& scheme)
{
    for (const Challenge& challenge : challenges)
        if (challenge.scheme.compare(scheme, Qt::CaseInsensitive) == 0)
            return &challenge;
    return nullptr;
}

} // namespace

ProxyAuthenticator::ProxyAuthenticator(const QNetworkProxy& proxy) : m_proxy(proxy) {}

// Defined here, where LogonAuthentication is complete, as the unique_ptr needs it to delete the
// handshake.
ProxyAuthenticator::~ProxyAuthenticator() = default;

QByteArray ProxyAuthenticator::basicUpFront()
{
    if (m_proxy.user().isEmpty())
        return {};
    // Also set when Basic goes out unasked, so a 407 that follows is not answered with the same
    // credentials again.
    m_basicSent = true;
    return "Basic " + (m_proxy.user() + QLatin1Char(':') + m_proxy.password()).toUtf8().toBase64();
}

std::optional<QByteArray> ProxyAuthenticator::answer(const QList<QByteArray>& proxyAuthenticate)
{
    if (m_logon)
        return continueHandshake(proxyAuthenticate);
    const QList<Challenge> challenges = challengesOf(proxyAuthenticate);
    if (!m_logonTried) {
        for (const QByteArray& scheme : LogonAuthentication::schemes()) {
            if (!find(challenges, scheme))
                continue;
            // Set before the attempt, so a failed start counts too: the loop ends without trying
            // the next scheme, and Basic gets its turn below.
            m_logonTried = true;
            m_logon =
                LogonAuthentication::begin(scheme, m_proxy.hostName(), m_proxy.user(), m_proxy.password());
            if (!m_logon)
                break;
            m_logonScheme = scheme;
            const std::optional<QByteArray> token = m_logon->next({});
            if (token)
                return m_logonScheme + ' ' + token->toBase64();
            m_logon.reset();
            break;
        }
    }
    if (!m_basicSent && find(challenges, "Basic")) {
        const QByteArray basic = basicUpFront();
        if (!basic.isEmpty())
            return basic;
    }
    return std::nullopt;
}

// A handshake answers one challenge of its own scheme, and ends with the answer that expects none.
std::optional<QByteArray> ProxyAuthenticator::continueHandshake(const QList<QByteArray>& proxyAuthenticate)
{
    const QList<Challenge> challenges = challengesOf(proxyAuthenticate);
    const Challenge* challenge = find(challenges, m_logonScheme);
    std::optional<QByteArray> token;
    // A bare scheme name in mid-handshake carries no challenge to answer, so it yields no token
    // and the handshake is dropped.
    if (challenge && !challenge->data.isEmpty() && m_logon->awaitsChallenge())
        token = m_logon->next(QByteArray::fromBase64(challenge->data));
    if (!token || !m_logon->awaitsChallenge())
        m_logon.reset();
    if (!token)
        return std::nullopt;
    return m_logonScheme + ' ' + token->toBase64();
}

bool ProxyAuthenticator::awaitsChallenge() const
{
    // False as well once continueHandshake() has given the last token, since it lets m_logon go
    // then.
    return m_logon && m_logon->awaitsChallenge();
}
