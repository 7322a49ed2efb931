#include "ServerOptionsParser.h"

#include <QCommandLineParser>

namespace {

std::optional<quint16> portValue(const QString& text)
{
    bool ok = false;
    const uint value = text.toUInt(&ok);
    if (!ok || value > 65535)
        return std::nullopt;
    return quint16(value);
}

ServerOptionsResult refused(const QString& message)
{
    return {std::nullopt, message, 2};
}

} // namespace

ServerOptionsResult ServerOptionsParser::parse(const QStringList& arguments,
                                               const QString& environmentPassword)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Development helpdesk server: the four helpdesk scripts, an operator console at / and a "
        "listening viewer stand-in."));
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Show this help."));
    const QCommandLineOption hostOption(QStringLiteral("host"),
                                        QStringLiteral("Address to listen on (default 127.0.0.1)."),
                                        QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("HTTP port (default 8080; 0 picks a free one)."),
                                        QStringLiteral("port"), QStringLiteral("8080"));
    const QCommandLineOption prefixOption(
        QStringLiteral("prefix"), QStringLiteral("Path before the script names (default /helpdesk/)."),
        QStringLiteral("path"), QStringLiteral("/helpdesk/"));
    const QCommandLineOption viewerOption(QStringLiteral("viewer-port"),
                                          QStringLiteral("Viewer port (default 5500; 0 picks a free one)."),
                                          QStringLiteral("port"), QStringLiteral("5500"));
    const QCommandLineOption passwordOption(
        QStringLiteral("password"),
        QStringLiteral("Operator password for the console (or set %1).").arg(QLatin1String(passwordVariable)),
        QStringLiteral("password"));
    parser.addOptions({helpOption, hostOption, portOption, prefixOption, viewerOption, passwordOption});

    if (!parser.parse(arguments))
        return refused(parser.errorText());
    if (parser.isSet(helpOption))
        return {std::nullopt, parser.helpText(), 0};
    if (!parser.positionalArguments().isEmpty())
        return refused(QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().first()));

    ServerOptions options;
    const QString host = parser.value(hostOption);
    options.host =
        host == QLatin1String("localhost") ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(host);
    if (options.host.isNull())
        return refused(QStringLiteral("--host must be an IP address or localhost: %1").arg(host));

    const auto port = portValue(parser.value(portOption));
    const auto viewerPort = portValue(parser.value(viewerOption));
    if (!port || !viewerPort)
        return refused(QStringLiteral("ports must be numbers from 0 to 65535"));
    options.port = *port;
    options.viewerPort = *viewerPort;

    options.prefix = parser.value(prefixOption);
    if (!options.prefix.startsWith(u'/') || options.prefix.contains(u'?') || options.prefix.contains(u'#'))
        return refused(QStringLiteral("--prefix must start with / and hold no ? or #"));

    options.password = parser.isSet(passwordOption) ? parser.value(passwordOption) : environmentPassword;
    if (!options.host.isLoopback() && options.password.isEmpty()) {
        return refused(QStringLiteral("refusing to listen on %1 without an operator password: "
                                      "give --password or set %2, or listen on 127.0.0.1")
                           .arg(options.host.toString(), QLatin1String(passwordVariable)));
    }
    return {options, {}, 0};
}
