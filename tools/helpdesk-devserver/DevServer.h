#pragma once

#include "ConsoleGuard.h"
#include "ConsoleRoutes.h"
#include "HelpdeskRoutes.h"
#include "HttpServer.h"
#include "RequestStore.h"
#include "ServerOptionsParser.h"
#include "ViewerListener.h"

#include <memory>
#include <QObject>

// Puts the pieces together: one HTTP server for the scripts and the console, and the viewer.
class DevServer : public QObject
{
    Q_OBJECT
public:
    explicit DevServer(const ServerOptions& options, QObject* parent = nullptr);

    // Errors as text; empty when both listeners are up.
    QString start();
    quint16 httpPort() const { return m_http.port(); }
    quint16 viewerPort() const { return m_viewer.port(); }
    QString defaultParameters() const;

private:
    HttpResponse dispatch(const HttpRequest& request);
    void linkViewer(int sessionId);
    QString advertisedHost() const;
    static HttpLimits limits(const ServerOptions& options);

    ServerOptions m_options;
    RequestStore m_store;
    ViewerListener m_viewer;
    ConsoleGuard m_guard;
    HelpdeskRoutes m_helpdesk;
    std::unique_ptr<ConsoleRoutes> m_console;
    HttpServer m_http;
};
