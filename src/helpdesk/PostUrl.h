#pragma once

#include <QString>

// "http://" + the server + the path, verbatim ("https://" for a server given as "https://host[:port]").
// A server given as "host:port" keeps its port when `port` is 0; a `port` above 0 replaces it; without
// either the scheme's default applies. Empty when the server is not usable (see HelpdeskServer).
QString postUrl(const QString& server, int port, const QString& action);
