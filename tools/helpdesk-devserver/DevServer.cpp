#include "DevServer.h"

#include "HttpReplies.h"

#include <QNetworkInterface>

DevServer::DevServer(const ServerOptions& options, QObject* parent)
    : QObject(parent), m_options(options), m_guard(options.password), m_helpdesk(m_store, options.prefix)
{
    connect(&m_viewer, &ViewerListener::sessionStarted, this,
            [this](int id) { m_viewer.setRequestId(id, m_store.linkSession(id)); });
    connect(&m_viewer, &ViewerListener::sessionEnded, this,
            [this](int id) { m_store.sessionEnded(id, QDateTime::currentDateTime()); });
    m_http.setMissingHandler([this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        dispatch(request).write(std::move(responder));
    });
}

QString DevServer::start()
{
    // Every path is routed here by hand: the router would read the prefix and "." as a pattern.
    m_httpPort = m_http.listen(m_options.host, m_options.port);
    if (m_httpPort == 0)
        return QStringLiteral("cannot listen on %1 port %2")
            .arg(m_options.host.toString())
            .arg(m_options.port);
    if (!m_viewer.listen(m_options.host, m_options.viewerPort)) {
        return QStringLiteral("cannot listen for the viewer on %1 port %2: %3")
            .arg(m_options.host.toString())
            .arg(m_options.viewerPort)
            .arg(m_viewer.errorString());
    }
    m_console = std::make_unique<ConsoleRoutes>(m_store, m_viewer, m_guard, defaultParameters());
    return {};
}

QString DevServer::advertisedHost() const
{
    const QHostAddress& host = m_options.host;
    if (host != QHostAddress::Any && host != QHostAddress::AnyIPv4 && host != QHostAddress::AnyIPv6)
        return host.toString();
    // Listening everywhere: offer the address other machines most likely reach us by.
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        if (!(interface.flags() & QNetworkInterface::IsUp) ||
            (interface.flags() & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                return entry.ip().toString();
        }
    }
    return QStringLiteral("127.0.0.1");
}

QString DevServer::defaultParameters() const
{
    return advertisedHost() + QStringLiteral("::") + QString::number(m_viewer.port());
}

QHttpServerResponse DevServer::dispatch(const QHttpServerRequest& request)
{
    const bool script = m_helpdesk.handles(request.url().path());
    if (request.body().size() > maxBody) {
        const QString message = QStringLiteral("request body too large");
        return script ? HttpReplies::scriptError(QHttpServerResponse::StatusCode::PayloadTooLarge, message)
                      : HttpReplies::plain(QHttpServerResponse::StatusCode::PayloadTooLarge, message);
    }
    if (script)
        return m_helpdesk.respond(request);
    return m_console->respond(request);
}
