#pragma once

#include "ConsoleGuard.h"
#include "ConsoleRoutes.h"
#include "HelpdeskRoutes.h"
#include "RequestStore.h"
#include "ServerOptionsParser.h"
#include "ViewerListener.h"

#include <memory>
#include <QHttpServer>
#include <QObject>

// Puts the pieces together: one HTTP server for the scripts and the console, and the viewer.
class DevServer : public QObject
{
    Q_OBJECT
public:
    // Larger bodies are refused; the biggest legitimate one is an add request of a few hundred bytes.
    static constexpr qsizetype maxBody = 64 * 1024;

    explicit DevServer(const ServerOptions& options, QObject* parent = nullptr);

    // Errors as text; empty when both listeners are up.
    QString start();
    quint16 httpPort() const { return m_httpPort; }
    quint16 viewerPort() const { return m_viewer.port(); }
    QString defaultParameters() const;

private:
    QHttpServerResponse dispatch(const QHttpServerRequest& request);
    QString advertisedHost() const;

    ServerOptions m_options;
    RequestStore m_store;
    ViewerListener m_viewer;
    ConsoleGuard m_guard;
    HelpdeskRoutes m_helpdesk;
    std::unique_ptr<ConsoleRoutes> m_console;
    QHttpServer m_http;
    quint16 m_httpPort = 0;
};
