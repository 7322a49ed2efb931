/*
 * Decides whether a request may reach the console, using the Host header, the operator password
 * and a random token that lives as long as the object. With no password set, authorize lets
 * requests through and hostAllowed does the filtering; with one set, the roles swap. Wrong guesses
 * are counted per peer on one monotonic millisecond clock, which authorize and retryAfterSeconds
 * share.
 */
#include "ConsoleGuard.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QUrl>

bool ConsoleGuard::sameSecret(const QByteArray& a, const QByteArray& b)
{
    // Digests have one length whatever was typed, and every byte of them is compared, so the time
    // taken says nothing about the secret, not even its length.
    const QByteArray x = QCryptographicHash::hash(a, QCryptographicHash::Sha256);
    const QByteArray y = QCryptographicHash::hash(b, QCryptographicHash::Sha256);
    unsigned char difference = 0;
    for (qsizetype i = 0; i < x.size(); ++i)
        difference |= static_cast<unsigned char>(x[i] ^ y[i]);
    return difference == 0;
}

ConsoleGuard::ConsoleGuard(const QString& password) : m_password(password)
{
    m_clock.start();
    // Four 32-bit words give 128 random bits, which become 22 characters that need no escaping in
    // a form or URL.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray bytes(reinterpret_cast<const char*>(words), sizeof(words));
    m_token =
        QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

bool ConsoleGuard::hostAllowed(const HttpRequest& request) const
{
    if (!m_password.isEmpty())
        return true;
    const QUrl url(QStringLiteral("http://") + QString::fromLatin1(request.header("Host")) + u'/');
    // An IP literal or localhost passes; other names, and a missing Host, give a null QHostAddress
    // and are refused.
    const QString host = url.host();
    return host == QLatin1String("localhost") || !QHostAddress(host).isNull();
}

ConsoleGuard::Verdict ConsoleGuard::authorize(const HttpRequest& request)
{
    if (m_password.isEmpty())
        return Verdict::Allowed;
    const qint64 now = m_clock.elapsed();
    if (m_throttle.waitFor(request.peer, now) > 0)
        return Verdict::Throttled;
    const QByteArray value = request.header("Authorization");
    // A browser that has not been asked yet sends no credentials; that is no failed guess.
    if (value.isEmpty())
        return Verdict::Denied;
    // Without a space the index is -1 and the whole value gets decoded, but the space > 0 test
    // below still rejects it. The user name before the colon is ignored.
    const qsizetype space = value.indexOf(' ');
    const QByteArray credentials = QByteArray::fromBase64(value.mid(space + 1).trimmed());
    const qsizetype colon = credentials.indexOf(':');
    // The scheme name ignores case (RFC 9110).
    const bool right = space > 0 && value.left(space).compare("Basic", Qt::CaseInsensitive) == 0 &&
                       colon >= 0 && sameSecret(credentials.mid(colon + 1), m_password.toUtf8());
    if (!right) {
        m_throttle.failed(request.peer, now);
        return Verdict::Denied;
    }
    m_throttle.succeeded(request.peer);
    return Verdict::Allowed;
}

int ConsoleGuard::retryAfterSeconds(const HttpRequest& request) const
{
    // Rounds up so that a client never retries early: 1 ms gives 1, 1001 ms gives 2, and 0 stays
    // 0.
    return int((m_throttle.waitFor(request.peer, m_clock.elapsed()) + 999) / 1000);
}

bool ConsoleGuard::originAllowed(const HttpRequest& request) const
{
    const QByteArray origin = request.header("Origin");
    if (origin.isEmpty())
        return true;
    return origin == "http://" + request.header("Host");
}

bool ConsoleGuard::tokenValid(const QString& token) const
{
    return sameSecret(token.toUtf8(), m_token.toUtf8());
}
