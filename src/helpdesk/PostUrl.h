#pragma once

#include <QString>

// "http://" + the server + the path, verbatim. A server given as "host:port" keeps its port when `port`
// is 0; a `port` above 0 replaces it; without either the default 80 applies.
QString postUrl(const QString& server, int port, const QString& action);
