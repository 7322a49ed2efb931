#include "ConsoleGuard.h"

#include <QHostAddress>
#include <QRandomGenerator>
#include <QUrl>

namespace {

// Compares without stopping at the first difference, so timing says nothing about the secret.
bool sameSecret(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

} // namespace

ConsoleGuard::ConsoleGuard(const QString& password) : m_password(password)
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray bytes(reinterpret_cast<const char*>(words), sizeof(words));
    m_token =
        QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QByteArray ConsoleGuard::header(const QHttpServerRequest& request, const QByteArray& name)
{
    for (const auto& header : request.headers()) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second.trimmed();
    }
    return {};
}

bool ConsoleGuard::hostAllowed(const QHttpServerRequest& request) const
{
    if (!m_password.isEmpty())
        return true;
    const QUrl url(QStringLiteral("http://") + QString::fromLatin1(header(request, "Host")) + u'/');
    const QString host = url.host();
    return host == QLatin1String("localhost") || !QHostAddress(host).isNull();
}

bool ConsoleGuard::authorized(const QHttpServerRequest& request) const
{
    if (m_password.isEmpty())
        return true;
    const QByteArray value = header(request, "Authorization");
    if (!value.startsWith("Basic "))
        return false;
    const QByteArray credentials = QByteArray::fromBase64(value.mid(6).trimmed());
    const qsizetype colon = credentials.indexOf(':');
    if (colon < 0)
        return false;
    return sameSecret(credentials.mid(colon + 1), m_password.toUtf8());
}

bool ConsoleGuard::originAllowed(const QHttpServerRequest& request) const
{
    const QByteArray origin = header(request, "Origin");
    if (origin.isEmpty())
        return true;
    return origin == "http://" + header(request, "Host");
}

bool ConsoleGuard::tokenValid(const QString& token) const
{
    return sameSecret(token.toUtf8(), m_token.toUtf8());
}
