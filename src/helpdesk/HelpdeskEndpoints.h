#pragma once

#include "FormPost.h"
#include "ScannedFetchClient.h"

#include <QString>

// The helpdesk server's four scripts under the web prefix, and the exchanges with them.
namespace HelpdeskEndpoints {

QString addPath(const QString& webPrefix);    // prefix + "request_add.php", verbatim
QString deletePath(const QString& webPrefix); // prefix + "request_delete_id.php", verbatim
// Empty for a server that is not usable (see HelpdeskServer), and then no exchange is made.
// "http://" (or "https://") + host + prefix + "request_confirm.php?id=" + the ID's windows-1250 bytes
// percent-encoded
QString confirmationUrl(const QString& serverHost, const QString& webPrefix, const QString& id);
QString operatorsUrl(const QString& serverHost, const QString& webPrefix); // ... + "active_ops.php"

ScanMarkers confirmationMarkers(); // <begin>, <parametry>, </parametry>
ScanMarkers operatorsMarkers();    // <begin>, <operators>, </operators>

FormPost addPost(const QString& serverHost, const QString& webPrefix, const FormFields& fields); // WebPost
FormPost withdrawalPost(const QString& serverHost, const QString& webPrefix,
                        const QString& id); // ZrusitPozadavek
ScannedFetch confirmationFetch(const QString& serverHost, const QString& webPrefix,
                               const QString& id);                                // GetConfirmation
ScannedFetch operatorsFetch(const QString& serverHost, const QString& webPrefix); // Operators

} // namespace HelpdeskEndpoints
