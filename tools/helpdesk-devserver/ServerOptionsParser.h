#pragma once

#include <optional>
#include <QHostAddress>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>

struct ServerOptions
{
    QHostAddress host = QHostAddress(QHostAddress::LocalHost);
    quint16 port = 8080;
    QString prefix = QStringLiteral("/helpdesk/");
    quint16 viewerPort = 5500;
    QString password;
    int timeoutMs = 10000;     // idle connection, request in transit, viewer greeting
    int expireAfterMs = 60000; // a waiting request nobody polled
    int maxConnections = 200;  // open HTTP connections
    // Set when --tls-cert and --tls-key were given: the scripts and the console are served over HTTPS.
    std::optional<QSslConfiguration> tls;
};

struct ServerOptionsResult
{
    std::optional<ServerOptions> options;
    QString message; // help text, or why the options were refused
    int exitCode = 0;
};

// Reads the command line. Listening beyond this machine needs an operator password, since the
// console can accept a request and so hand a stranger's workstation to whoever connects, and TLS
// (or an explicit --allow-cleartext), so that the password never crosses a network in clear.
class ServerOptionsParser
{
public:
    static constexpr const char* passwordVariable = "HELPDESK_DEVSERVER_PASSWORD";

    static ServerOptionsResult parse(const QStringList& arguments, const QString& environmentPassword);
};
