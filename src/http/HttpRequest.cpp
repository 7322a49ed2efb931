/*
 * Turns a request's fields into the bytes of an HTTP/1.1 request, or of a CONNECT head that asks a
 * proxy for a tunnel. Both builders check header text or credentials for line breaks before they
 * write anything, and return nothing when a check fails. Host and target are derived from the URL
 * on each call, so no state is kept.
 */
#include "HttpRequest.h"

#include <QHostAddress>

namespace {

bool fitsOnItsLine(const QByteArray& text)
{
    return !text.contains('\r') && !text.contains('\n') && !text.contains('\0');
}

QByteArray hostName(const QUrl& url)
{
    const QString host = url.host();
    QHostAddress address;
    if (!address.setAddress(host))
        return QUrl::toAce(host);
    // QUrl gives an IPv6 host without its brackets; they go back on so that a port's colon stays
    // distinct, as in [::1]:8080.
    if (address.protocol() == QAbstractSocket::IPv6Protocol)
        return '[' + host.toLatin1() + ']';
    return host.toLatin1();
}

QByteArray hostField(const QUrl& url)
{
    QByteArray field = hostName(url);
    // port() is -1 when the URL names none.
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
    // A request line needs a path: a URL with only the query q=1 after its host asks for /?q=1.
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
    // An empty POST body is announced too, as length 0.
    if (method == "POST")
        bytes += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    if (!proxyAuthorization.isEmpty())
        bytes += "Proxy-Authorization: " + proxyAuthorization + "\r\n";
    bytes += "\r\n";
    return bytes + body;
}

std::optional<QByteArray> HttpRequest::tunnelBytes(quint16 port, const QByteArray& proxyAuthorization) const
{
    if (!fitsOnItsLine(proxyAuthorization))
        return std::nullopt;
    // Unlike in hostField, the port is always written, since CONNECT names no scheme to imply one.
    const QByteArray authority = hostName(url) + ':' + QByteArray::number(port);
    QByteArray bytes = "CONNECT " + authority + " HTTP/1.1\r\n";
    bytes += "Proxy-Connection: keep-alive\r\nHost: " + authority + "\r\nUser-Agent: Mozilla/5.0\r\n";
    if (!proxyAuthorization.isEmpty())
        bytes += "Proxy-Authorization: " + proxyAuthorization + "\r\n";
    return bytes + "\r\n";
}
