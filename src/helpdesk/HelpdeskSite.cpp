/*
 * Reads the SERVER text once into a site that can build request URLs. parse fills the scheme flag
 * and the authority and records the first fault as a catalogue text; an empty error is what makes
 * a site usable. origin, url and requestUrl build on one another, and origin and url return an
 * empty string while an error is set, so a refused setting yields no address.
 */
#include "HelpdeskSite.h"

#include "HelpdeskTexts.h"
#include "WireUrl.h"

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
        host = QStringView(authority).mid(1, close - 1);
        const QStringView rest = QStringView(authority).mid(close + 1);
        if (!rest.isEmpty() && !rest.startsWith(u':'))
            return MC::ServerBadHost;
        port = rest.isEmpty() ? QStringView() : rest.mid(1);
        if (!rest.isEmpty() && !validPort(port))
            return MC::ServerBadPort;
        v6 = true;
    } else if (const qsizetype colon = authority.indexOf(u':'); colon >= 0) {
        host = QStringView(authority).left(colon);
        if (!validPort(QStringView(authority).mid(colon + 1)))
            return MC::ServerBadPort;
    }
    // Reached by an empty setting, by [] and by :80, whose port is valid but whose host is not
    // there.
    if (host.isEmpty())
        return MC::ServerBadHost;
    for (const QChar c : host)
        if (!(v6 ? isV6Character(c) : isNameCharacter(c)))
            return MC::ServerBadHost;
    return {};
}

} // namespace

// A site not yet parsed carries an error, so it cannot produce a URL; parse must clear it before
// its own checks.
HelpdeskSite::HelpdeskSite() : m_error(MC::ServerBadHost) {}

HelpdeskSite HelpdeskSite::parse(const QString& setting)
{
    HelpdeskSite site;
    site.m_setting = setting;
    site.m_authority = setting;
    site.m_error.clear();
    if (const qsizetype separator = setting.indexOf(QStringLiteral("://")); separator >= 0) {
        const QString scheme = setting.left(separator).toLower();
        if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) {
            site.m_error = MC::ServerBadScheme;
            return site;
        }
        site.m_tls = scheme == QStringLiteral("https");
        site.m_authority = setting.mid(separator + 3);
    }
    const QString& authority = site.m_authority;
    // The order picks the message: user:pw@host would otherwise fail in authorityError as a bad
    // port, and a/b@c is reported as a path.
    if (authority.contains(u'/') || authority.contains(u'?') || authority.contains(u'#'))
        site.m_error = MC::ServerHasPath;
    else if (authority.contains(u'@'))
        site.m_error = MC::ServerHasUser;
    else
        site.m_error = authorityError(authority);
    return site;
}

QString HelpdeskSite::origin() const
{
    if (!isValid())
        return {};
    return (m_tls ? QStringLiteral("https://") : QStringLiteral("http://")) + m_authority;
}

QString HelpdeskSite::url(const QString& path) const
{
    // Without this the path alone would be returned, as origin is empty too.
    if (!isValid())
        return {};
    // The path is sent as it stands, but one without its leading "/" (an empty web prefix, or one written
    // without it), joined to the authority, would name another host: the request target starts at the root.
    return origin() + (path.startsWith(u'/') ? path : u'/' + path);
}

QUrl HelpdeskSite::requestUrl(const QString& path) const
{
    return wireUrl(url(path));
}
