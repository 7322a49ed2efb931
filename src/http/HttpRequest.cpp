#include "HttpRequest.h"

#include <QHostAddress>

namespace {

bool fitsOnItsLine(const QByteArray& text)
{
    return !text.contains('\r') && !text.contains('\n') && !text.contains('\0');
}

QByteArray hostField(const QUrl& url)
{
    const QString host = url.host();
    QHostAddress address;
    QByteArray field;
    if (!address.setAddress(host))
        field = QUrl::toAce(host);
    else if (address.protocol() == QAbstractSocket::IPv6Protocol)
        field = '[' + host.toLatin1() + ']';
    else
        field = host.toLatin1();
    if (url.port() != -1)
        field += ':' + QByteArray::number(url.port());
    return field;
}

QByteArray target(const QUrl& url, bool throughProxy)
{
    QUrl::FormattingOptions format(QUrl::RemoveFragment | QUrl::RemoveUserInfo | QUrl::FullyEncoded);
    if (!throughProxy)
        format |= QUrl::RemoveScheme | QUrl::RemoveAuthority;
    QUrl copy = url;
    if (copy.path().isEmpty())
        copy.setPath(QStringLiteral("/"));
    else
        format |= QUrl::NormalizePathSegments;
    return copy.toEncoded(format);
}

} // namespace

std::optional<QByteArray> HttpRequest::wireBytes(bool throughProxy,
                                                 const QByteArray& proxyAuthorization) const
{
    for (const auto& [name, value] : headers)
        if (!fitsOnItsLine(name) || !fitsOnItsLine(value))
            return std::nullopt;
    if (!fitsOnItsLine(proxyAuthorization))
        return std::nullopt;
    QByteArray bytes = method + ' ' + target(url, throughProxy) + " HTTP/1.1\r\n";
    bytes += "Host: " + hostField(url) + "\r\n";
    for (const auto& [name, value] : headers)
        bytes += name + ": " + value + "\r\n";
    if (method == "POST")
        bytes += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    if (!proxyAuthorization.isEmpty())
        bytes += "Proxy-Authorization: " + proxyAuthorization + "\r\n";
    bytes += "\r\n";
    return bytes + body;
}
