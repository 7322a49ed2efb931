#pragma once

#include <QString>
#include <QUrl>

// Where the helpdesk's scripts are: the SERVER setting, read once when the settings are loaded, as
// "host[:port]", "http://host[:port]" or "https://host[:port]". Anything else (another scheme, a path, a
// user name, a host no network could name) is kept as an error, so that no exchange is made with a place
// the helpdesk did not mean. Every URL a post or a fetch sends to the helpdesk is built here, by one rule.
class HelpdeskSite
{
public:
    HelpdeskSite(); // as an empty SERVER: not usable

    static HelpdeskSite parse(const QString& setting);

    const QString& setting() const { return m_setting; } // SERVER as written, for the window
    bool usesTls() const { return m_tls; }
    bool isValid() const { return m_error.isEmpty(); }
    const QString& error() const { return m_error; } // the catalogue's text; empty when usable

    // "http://" or "https://" + the authority as written; empty when not usable.
    QString origin() const;
    // The origin + `path` (the web prefix and a script) verbatim, always from the root; empty when not
    // usable.
    QString url(const QString& path) const;
    // url() as the request carries it to the wire (see wireUrl); without a host when not usable, so that
    // nothing is sent anywhere.
    QUrl requestUrl(const QString& path) const;

private:
    QString m_setting;
    bool m_tls = false;
    QString m_authority; // "host[:port]" as written, without the scheme
    QString m_error;
};
