#pragma once

#include <QNetworkAccessManager>

#include <memory>

// The program's one network access manager, set up for the helpdesk exchanges: the system proxy
// configuration (http_proxy and no_proxy on Linux) and redirects followed unless they lead from https
// to http. Caching is switched off per request by the exchange itself.
std::unique_ptr<QNetworkAccessManager> makeHelpdeskNetwork();
