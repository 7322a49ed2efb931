/*
 * Owns the store, the viewer listener, the guard and the HTTP server, and connects them. Each HTTP
 * request enters through dispatch, which goes to the helpdesk routes or the console. Viewer
 * connections arrive as signals that tie a session to a request in the store or drop it. start
 * must succeed before requests are dispatched, because it creates the console routes.
 */
#include "DevServer.h"

#include "HttpReplies.h"

#include <QNetworkInterface>

HttpLimits DevServer::limits(const ServerOptions& options)
{
    HttpLimits limits;
    limits.timeoutMs = options.timeoutMs;
    limits.maxConnections = options.maxConnections;
    return limits;
}

// m_http is declared last, so it is destroyed first, before the objects its handler uses.
DevServer::DevServer(const ServerOptions& options, QObject* parent)
    : QObject(parent), m_options(options), m_store(options.expireAfterMs), m_viewer(options.timeoutMs),
      m_guard(options.password), m_helpdesk(m_store, options.prefix),
      m_http(
          limits(options), [this](const HttpRequest& request) { return dispatch(request); }, options.tls)
{
    connect(&m_viewer, &ViewerListener::greetingReceived, this, &DevServer::linkViewer);
    connect(&m_viewer, &ViewerListener::sessionEnded, this,
            [this](int id) { m_store.sessionEnded(id, QDateTime::currentDateTime()); });
}

QString DevServer::start()
{
    if (!m_http.listen(m_options.host, m_options.port))
        return QStringLiteral("cannot listen on %1 port %2: %3")
            .arg(m_options.host.toString())
            .arg(m_options.port)
            .arg(m_http.errorString());
    if (!m_viewer.listen(m_options.host, m_options.viewerPort)) {
        return QStringLiteral("cannot listen for the viewer on %1 port %2: %3")
            .arg(m_options.host.toString())
            .arg(m_options.viewerPort)
            .arg(m_viewer.errorString());
    }
    // Made only now because the default parameters contain the port that the viewer listener
    // reports once it is listening.
    m_console = std::make_unique<ConsoleRoutes>(m_store, m_viewer, m_guard, m_helpdesk, defaultParameters());
    return {};
}

void DevServer::linkViewer(int sessionId)
{
    // The session may be gone by the time its greeting is handled.
    const ViewerSession* session = m_viewer.find(sessionId);
    if (!session)
        return;
    const QString requestId = m_store.linkSession(sessionId, session->greeting);
    // Without a live token it is nobody's remote-control server: a stray or hostile local client.
    if (requestId.isEmpty())
        m_viewer.dropSession(sessionId);
    else
        m_viewer.setRequestId(sessionId, requestId);
}

QString DevServer::advertisedHost() const
{
    const QHostAddress& host = m_options.host;
    if (host != QHostAddress::Any && host != QHostAddress::AnyIPv4 && host != QHostAddress::AnyIPv6)
        return host.toString();
    // Listening everywhere: offer the address other machines most likely reach us by.
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        // Skips interfaces that are down or loopback; the first IPv4 address found wins, and
        // without one the result is the loopback address.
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

HttpResponse DevServer::dispatch(const HttpRequest& request)
{
    // Bodies were bounded by the connection before any of this runs.
    m_store.expire(QDateTime::currentDateTime());
    // Helpdesk paths are answered without the console's host and password checks, so the order of
    // these two matters.
    if (m_helpdesk.handles(request.url.path()))
        return m_helpdesk.respond(request);
    return m_console->respond(request);
}
