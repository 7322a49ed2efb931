#include "HelpdeskEndpoints.h"

#include "HelpdeskServer.h"
#include "PercentEncoding.h"
#include "Windows1250.h"
#include "WireUrl.h"

namespace {

const QString Begin = QStringLiteral("<begin>");

QString scriptUrl(const QString& serverHost, const QString& webPrefix, const QString& script)
{
    const QString origin = HelpdeskServer::parse(serverHost).origin();
    return origin.isEmpty() ? QString() : origin + webPrefix + script;
}

FormPost postTo(const QString& serverHost, const QString& path, const FormFields& fields)
{
    FormPost post;
    post.Server = serverHost;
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

QString HelpdeskEndpoints::confirmationUrl(const QString& serverHost, const QString& webPrefix,
                                           const QString& id)
{
    // Escaped, so that an ID holding "&", "#", "/" or a space cannot change which URL is fetched.
    const QByteArray escapedId =
        PercentEncoding::encode(Windows1250::encode(id), PercentEncoding::Space::Percent);
    const QString script = scriptUrl(serverHost, webPrefix, QStringLiteral("request_confirm.php?id="));
    return script.isEmpty() ? QString() : script + QString::fromLatin1(escapedId);
}

QString HelpdeskEndpoints::operatorsUrl(const QString& serverHost, const QString& webPrefix)
{
    return scriptUrl(serverHost, webPrefix, QStringLiteral("active_ops.php"));
}

ScanMarkers HelpdeskEndpoints::confirmationMarkers()
{
    return {Begin, QStringLiteral("<parametry>"), QStringLiteral("</parametry>")};
}

ScanMarkers HelpdeskEndpoints::operatorsMarkers()
{
    return {Begin, QStringLiteral("<operators>"), QStringLiteral("</operators>")};
}

FormPost HelpdeskEndpoints::addPost(const QString& serverHost, const QString& webPrefix,
                                    const FormFields& fields)
{
    return postTo(serverHost, addPath(webPrefix), fields);
}

FormPost HelpdeskEndpoints::withdrawalPost(const QString& serverHost, const QString& webPrefix,
                                           const QString& id)
{
    return postTo(serverHost, deletePath(webPrefix), {{QStringLiteral("id"), id}});
}

ScannedFetch HelpdeskEndpoints::confirmationFetch(const QString& serverHost, const QString& webPrefix,
                                                  const QString& id)
{
    return {wireUrl(confirmationUrl(serverHost, webPrefix, id)), confirmationMarkers()};
}

ScannedFetch HelpdeskEndpoints::operatorsFetch(const QString& serverHost, const QString& webPrefix)
{
    return {wireUrl(operatorsUrl(serverHost, webPrefix)), operatorsMarkers()};
}
