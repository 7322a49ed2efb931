#pragma once

#include <QString>

class FormPostClient;
class ScannedFetchClient;

// The helpdesk server's four scripts under the web prefix.
namespace HelpdeskEndpoints {

QString addPath(const QString& webPrefix);    // prefix + "request_add.php", verbatim
QString deletePath(const QString& webPrefix); // prefix + "request_delete_id.php", verbatim
// "http://" + host + prefix + "request_confirm.php?id=" + the ID's windows-1250 bytes percent-encoded
QString confirmationUrl(const QString& serverHost, const QString& webPrefix, const QString& id);
QString operatorsUrl(const QString& serverHost, const QString& webPrefix); // ... + "active_ops.php"

// Markers and fixed settings of the four clients.
void configureAddPost(FormPostClient& client, const QString& serverHost, const QString& webPrefix);
void configureDeletePost(FormPostClient& client, const QString& serverHost, const QString& webPrefix);
void configureConfirmationFetch(ScannedFetchClient& client);
void configureOperatorsFetch(ScannedFetchClient& client);

} // namespace HelpdeskEndpoints
