#include "HelpdeskEndpoints.h"

#include "FormPostClient.h"
#include "PercentEncoding.h"
#include "ScannedFetchClient.h"
#include "Windows1250.h"

namespace {

const QString Begin = QStringLiteral("<begin>");

QString scriptUrl(const QString& serverHost, const QString& webPrefix, const QString& script)
{
    return QStringLiteral("http://") + serverHost + webPrefix + script;
}

void configurePost(FormPostClient& client, const QString& serverHost, const QString& path)
{
    client.settings().Server = serverHost;
    client.settings().Port = 0;
    client.settings().Action = path;
}

void configureFetch(ScannedFetchClient& client, const QString& from, const QString& to)
{
    client.item().ScanFirst = Begin;
    client.item().ScanFrom = from;
    client.item().ScanTo = to;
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
    return scriptUrl(serverHost, webPrefix, QStringLiteral("request_confirm.php?id=")) +
           QString::fromLatin1(escapedId);
}

QString HelpdeskEndpoints::operatorsUrl(const QString& serverHost, const QString& webPrefix)
{
    return scriptUrl(serverHost, webPrefix, QStringLiteral("active_ops.php"));
}

void HelpdeskEndpoints::configureAddPost(FormPostClient& client, const QString& serverHost,
                                         const QString& webPrefix)
{
    configurePost(client, serverHost, addPath(webPrefix));
}

void HelpdeskEndpoints::configureDeletePost(FormPostClient& client, const QString& serverHost,
                                            const QString& webPrefix)
{
    configurePost(client, serverHost, deletePath(webPrefix));
}

void HelpdeskEndpoints::configureConfirmationFetch(ScannedFetchClient& client)
{
    configureFetch(client, QStringLiteral("<parametry>"), QStringLiteral("</parametry>"));
}

void HelpdeskEndpoints::configureOperatorsFetch(ScannedFetchClient& client)
{
    configureFetch(client, QStringLiteral("<operators>"), QStringLiteral("</operators>"));
}
