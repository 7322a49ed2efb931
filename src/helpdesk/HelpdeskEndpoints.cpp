/*
 * Builds the paths, URLs, posts and scan markers for the helpdesk's scripts out of a site and a
 * web prefix. The path functions only join strings; the site then turns a path into a URL as text
 * or into one for a request. Each URL function shares its path helper with the matching fetch, so
 * the two cannot drift apart.
 */
#include "HelpdeskEndpoints.h"

#include "PercentEncoding.h"
#include "Windows1250.h"

namespace {

const QString Begin = QStringLiteral("<begin>");

QString confirmationPath(const QString& webPrefix, const QString& id)
{
    // Escaped, so that an ID holding "&", "#", "/" or a space cannot change which URL is fetched.
    const QByteArray escapedId =
        PercentEncoding::encode(Windows1250::encode(id), PercentEncoding::Space::Percent);
    // The prefix is joined as it stands, so it has to bring its own closing slash: "/hd/" with the
    // ID "A 7" gives "/hd/request_confirm.php?id=A%207".
    return webPrefix + QStringLiteral("request_confirm.php?id=") + QString::fromLatin1(escapedId);
}

QString operatorsPath(const QString& webPrefix)
{
    return webPrefix + QStringLiteral("active_ops.php");
}

// Agent and TimeOut keep FormPost's defaults, so the network's own stall bound applies. The site
// is not checked here; PostForm turns an invalid one into a send error.
FormPost postTo(const HelpdeskSite& site, const QString& path, const FormFields& fields)
{
    FormPost post;
    post.Server = site;
    post.Action = path;
    post.Items = fields;
    return post;
}

} // namespace

QString HelpdeskEndpoints::addPath(const QString& webPrefix)
{
    return webPrefix + QStringLiteral("request_add.php");
}

QString HelpdeskEndpoints::deletePath(const QString& webPrefix)
{
    return webPrefix + QStringLiteral("request_delete_id.php");
}

QString HelpdeskEndpoints::confirmationUrl(const HelpdeskSite& site, const QString& webPrefix,
                                           const QString& id)
{
    return site.url(confirmationPath(webPrefix, id));
}

QString HelpdeskEndpoints::operatorsUrl(const HelpdeskSite& site, const QString& webPrefix)
{
    return site.url(operatorsPath(webPrefix));
}

ScanMarkers HelpdeskEndpoints::confirmationMarkers()
{
    return {Begin, QStringLiteral("<parametry>"), QStringLiteral("</parametry>")};
}

ScanMarkers HelpdeskEndpoints::operatorsMarkers()
{
    return {Begin, QStringLiteral("<operators>"), QStringLiteral("</operators>")};
}

FormPost HelpdeskEndpoints::addPost(const HelpdeskSite& site, const QString& webPrefix,
                                    const FormFields& fields)
{
    return postTo(site, addPath(webPrefix), fields);
}

FormPost HelpdeskEndpoints::withdrawalPost(const HelpdeskSite& site, const QString& webPrefix,
                                           const QString& id)
{
    // The ID goes in unescaped, unlike in confirmationPath: encodeForm escapes it with the body,
    // and doing it here too would escape it twice.
    return postTo(site, deletePath(webPrefix), {{QStringLiteral("id"), id}});
}

ScannedFetch HelpdeskEndpoints::confirmationFetch(const HelpdeskSite& site, const QString& webPrefix,
                                                  const QString& id)
{
    return {site.requestUrl(confirmationPath(webPrefix, id)), confirmationMarkers()};
}

ScannedFetch HelpdeskEndpoints::operatorsFetch(const HelpdeskSite& site, const QString& webPrefix)
{
    return {site.requestUrl(operatorsPath(webPrefix)), operatorsMarkers()};
}
