#pragma once

#include "FormField.h"
#include "HelpdeskSite.h"

#include <QString>

// One form post, complete: the call that sends it takes it whole, so nothing running meanwhile can
// change what is sent.
struct FormPost
{
    QString Agent = QStringLiteral("WebPost"); // User-Agent
    HelpdeskSite Server;                       // where it goes: the SERVER setting, read once
    QString Action;                            // request path on the site, verbatim (see HelpdeskSite::url)
    FormFields Items;
    // The no-progress bound of this post in ms (connecting, sending and receiving alike); 0 keeps the
    // network's own.
    int TimeOut = 0;
};

struct PostResult
{
    bool ok = false;
    QString body; // the whole response body, decoded from windows-1250
    // Set only when the post could not be sent (no answer at all), for the send-error box: the system's
    // words for why, or the time-out in ms that passed without an answer.
    QString sendError;
    int sendTimedOutAfter = 0;
    // Why the post failed, in the catalogue's words, for the log; empty when it did not fail or was given
    // up.
    QString failure;
};
