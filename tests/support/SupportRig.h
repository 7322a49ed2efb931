#pragma once

#include "control/ConnectionSettings.h"
#include "control/SupportComponents.h"

#include <QByteArray>
#include <QString>

class TestHttpServer;

// The helpdesk scripts as the tests' servers know them.
namespace HelpdeskPaths {

inline const QString Prefix = QStringLiteral("/helpdesk/");
inline const QByteArray Add = "/helpdesk/request_add.php";
inline const QByteArray Confirm = "/helpdesk/request_confirm.php";
inline const QByteArray Delete = "/helpdesk/request_delete_id.php";
inline const QByteArray Operators = "/helpdesk/active_ops.php";

} // namespace HelpdeskPaths

// Settings for a helpdesk at hostAndPort under the usual prefix, with the tests' own timer intervals.
ConnectionSettings rigSettings(const QString& hostAndPort, int connectIntervalMs,
                               int operatorsIntervalMs = 0);

// Options whose identity is a fake one, so no test depends on this machine's name or address.
SupportOptions rigOptions();

// A helpdesk that assigns A17, has no operator's answer yet and withdraws with an empty reply.
void routeWaitingHelpdesk(TestHttpServer& server);
// The same, but an operator accepts at once: the remote-control server is to connect to viewerPort.
void routeAcceptingHelpdesk(TestHttpServer& server, quint16 viewerPort);

// How many requests the server received for path.
int requestCountTo(const TestHttpServer& server, const QByteArray& path);
