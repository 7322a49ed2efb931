#pragma once

#include "FormPost.h"
#include "HelpdeskSite.h"
#include "ScannedFetchClient.h"

#include <QString>

// The helpdesk server's four scripts under the web prefix, and the exchanges with them. Every URL comes
// from the site (HelpdeskSite::url): empty for a site that is not usable, and then no exchange is made.
namespace HelpdeskEndpoints {

QString addPath(const QString& webPrefix);    // prefix + "request_add.php", verbatim
QString deletePath(const QString& webPrefix); // prefix + "request_delete_id.php", verbatim
// prefix + "request_confirm.php?id=" + the ID's windows-1250 bytes percent-encoded, on the site
QString confirmationUrl(const HelpdeskSite& site, const QString& webPrefix, const QString& id);
QString operatorsUrl(const HelpdeskSite& site, const QString& webPrefix); // prefix + "active_ops.php"

ScanMarkers confirmationMarkers(); // <begin>, <parametry>, </parametry>
ScanMarkers operatorsMarkers();    // <begin>, <operators>, </operators>

FormPost addPost(const HelpdeskSite& site, const QString& webPrefix, const FormFields& fields); // WebPost
FormPost withdrawalPost(const HelpdeskSite& site, const QString& webPrefix,
                        const QString& id); // ZrusitPozadavek
ScannedFetch confirmationFetch(const HelpdeskSite& site, const QString& webPrefix,
                               const QString& id);                               // GetConfirmation
ScannedFetch operatorsFetch(const HelpdeskSite& site, const QString& webPrefix); // Operators

} // namespace HelpdeskEndpoints
