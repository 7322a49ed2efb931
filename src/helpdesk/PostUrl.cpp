#include "PostUrl.h"

#include "HelpdeskServer.h"

namespace {

// The host part of "host", "host:port", "[v6]" or "[v6]:port".
QString hostPart(const QString& server)
{
    const qsizetype colon = server.lastIndexOf(QLatin1Char(':'));
    const qsizetype bracket = server.lastIndexOf(QLatin1Char(']'));
    const bool bareV6 =
        server.startsWith(QLatin1Char('[')) ? colon < bracket : server.count(QLatin1Char(':')) > 1;
    return colon < 0 || bareV6 ? server : server.left(colon);
}

} // namespace

QString postUrl(const QString& server, int port, const QString& action)
{
    const HelpdeskServer parsed = HelpdeskServer::parse(server);
    if (!parsed.isValid())
        return {};
    const QString& written = parsed.authority;
    const QString authority =
        port > 0 ? hostPart(written) + QLatin1Char(':') + QString::number(port) : written;
    // The path is sent as it stands, but an empty prefix leaves it without its leading "/", and joined
    // to the host that would name another host: the request target always starts at the root.
    const QString path = action.startsWith(QLatin1Char('/')) ? action : QLatin1Char('/') + action;
    return (parsed.tls ? QStringLiteral("https://") : QStringLiteral("http://")) + authority + path;
}
