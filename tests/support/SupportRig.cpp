/*
 * Prepares settings, a fake identity and canned helpdesk replies for tests. The replies are routed
 * to paths under the same prefix that the settings carry, so the two have to stay in step.
 */
#include "SupportRig.h"

#include "FakeIdentitySystem.h"
#include "TestHttpServer.h"

ConnectionSettings rigSettings(const QString& hostAndPort, int connectIntervalMs, int operatorsIntervalMs)
{
    ConnectionSettings settings;
    settings.site = HelpdeskSite::parse(hostAndPort);
    settings.webPrefix = HelpdeskPaths::Prefix;
    settings.connectInterval = connectIntervalMs;
    settings.operatorsInterval = operatorsIntervalMs;
    return settings;
}

SupportOptions rigOptions()
{
    SupportOptions options;
    // The options own the fake; a test that wants to change its answers needs a pointer to it.
    options.identity = std::make_unique<FakeIdentitySystem>();
    return options;
}

void routeWaitingHelpdesk(TestHttpServer& server)
{
    server.route(HelpdeskPaths::Add, TestHttpResponse::ok("A17"));
    server.route(HelpdeskPaths::Confirm, TestHttpResponse::ok("<begin><parametry></parametry>"));
    server.route(HelpdeskPaths::Delete, TestHttpResponse::ok({}));
}

void routeAcceptingHelpdesk(TestHttpServer& server, quint16 viewerPort)
{
    routeWaitingHelpdesk(server);
    server.route(HelpdeskPaths::Confirm,
                 TestHttpResponse::ok("<begin><parametry>ok;127.0.0.1::" + QByteArray::number(viewerPort) +
                                      "</parametry>"));
}

int requestCountTo(const TestHttpServer& server, const QByteArray& path)
{
    int count = 0;
    for (const TestHttpRequest& request : server.requests())
        count += request.path() == path ? 1 : 0;
    return count;
}
