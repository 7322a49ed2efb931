#pragma once

#include <QString>

// The SERVER setting read once: "host[:port]", "http://host[:port]" or "https://host[:port]". Anything else
// (another scheme, a path, a user name, a host no network could name) is kept as an error, so that no
// exchange is made with a place the helpdesk did not mean.
struct HelpdeskServer
{
    bool tls = false;
    QString authority; // "host[:port]" as written, without the scheme
    QString error;     // the catalogue's text for what is wrong; empty when the value is usable

    bool isValid() const { return error.isEmpty(); }
    // "http://" or "https://" + the authority; empty when the value is not usable.
    QString origin() const;

    static HelpdeskServer parse(const QString& setting);
};
