/*
 * Turns the SERVER text into a tls flag, an authority and an error, and builds the origin from
 * them. parse splits off the scheme, refuses a path or user part, then leaves host and port to
 * authorityError; the first fault found is the one reported. The authority is kept as typed even
 * when it is refused, so error decides whether the value may be used, and origin checks it first.
 */
#include "HelpdeskServer.h"

#include "HelpdeskTexts.h"

namespace {

namespace MC = MessageCatalogue;

bool isNameCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
           c == u'.' || c == u'_';
}

bool isV6Character(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F') || c == u':' ||
           c == u'.';
}

bool validPort(QStringView text)
{
    // Five digits at most keep toInt from overflowing: 65535 passes, 65536 and 0 fail below, and
    // 00080 is taken as 80.
    if (text.isEmpty() || text.size() > 5)
        return false;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    const int port = text.toInt();
    return port > 0 && port <= 65535;
}

// The error text for "host[:port]" or "[v6][:port]"; empty when it is usable.
QString authorityError(const QString& authority)
{
    QStringView host = authority;
    QStringView port;
    bool v6 = false;
    if (authority.startsWith(u'[')) {
        const qsizetype close = authority.indexOf(u']');
        if (close < 0)
            return MC::ServerBadHost;
        // For [::1]:8080 the bracket closes at 4, so host is ::1, rest is :8080 and port is 8080.
        host = QStringView(authority).mid(1, close - 1);
        const QStringView rest = QStringView(authority).mid(close + 1);
        if (!rest.isEmpty() && !rest.startsWith(u':'))
            return MC::ServerBadHost;
        port = rest.isEmpty() ? QStringView() : rest.mid(1);
        if (!rest.isEmpty() && !validPort(port))
            return MC::ServerBadPort;
        v6 = true;
    } else if (const qsizetype colon = authority.indexOf(u':'); colon >= 0) {
        // An IPv6 address without brackets ends here: 2001:db8::1 splits into host 2001 and port
        // db8::1, which is refused as a port.
        host = QStringView(authority).left(colon);
        if (!validPort(QStringView(authority).mid(colon + 1)))
            return MC::ServerBadPort;
    }
    if (host.isEmpty())
        return MC::ServerBadHost;
    for (const QChar c : host)
        if (!(v6 ? isV6Character(c) : isNameCharacter(c)))
            return MC::ServerBadHost;
    return {};
}

} // namespace

QString HelpdeskServer::origin() const
{
    if (!isValid())
        return {};
    return (tls ? QStringLiteral("https://") : QStringLiteral("http://")) + authority;
}

HelpdeskServer HelpdeskServer::parse(const QString& setting)
{
    HelpdeskServer server;
    server.authority = setting;
    if (const qsizetype separator = setting.indexOf(QStringLiteral("://")); separator >= 0) {
        const QString scheme = setting.left(separator).toLower();
        if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) {
            server.error = MC::ServerBadScheme;
            return server;
        }
        server.tls = scheme == QStringLiteral("https");
        server.authority = setting.mid(separator + 3);
    }
    const QString& authority = server.authority;
    if (authority.contains(u'/') || authority.contains(u'?') || authority.contains(u'#'))
        server.error = MC::ServerHasPath;
    else if (authority.contains(u'@'))
        server.error = MC::ServerHasUser;
    else
        server.error = authorityError(authority);
    return server;
}
