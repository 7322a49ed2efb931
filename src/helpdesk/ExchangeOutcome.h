#pragma once

#include <QByteArray>
#include <QString>

// How one exchange with the helpdesk server ended, with what arrived.
struct ExchangeOutcome
{
    enum class End
    {
        Complete,         // the body was read to its end, whatever the status
        FailedBeforeHead, // no final response head: not resolved, refused, timed out, closed before it
        FailedAfterHead,  // the body broke off or stalled, or the answer cannot be used; `body` holds what
                          // arrived
        Oversize,         // the body passed the size limit
        Abandoned,        // the application is quitting, or the waiting caller gave it up
    };

    End end = End::FailedBeforeHead;
    int status = 0; // the final response's HTTP status; 0 when none was read
    QByteArray body;
    QString errorText;     // why no answer came, for the user; empty when a bound passed
    int timedOutAfter = 0; // set instead of errorText when no head came within a bound: the bound in ms
    QString cause;         // why it failed, in the catalogue's words, for the log; empty unless it failed
};
