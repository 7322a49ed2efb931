// helpdesk-devserver: a helpdesk server for development and tests. It answers the four scripts the
// workstation program uses, offers an operator console at "/" and stands in for the operator's viewer,
// accepting the remote-control server's connection. Everything is kept in memory.
//
//   helpdesk-devserver [--host 127.0.0.1] [--port 8080] [--prefix /helpdesk/] [--viewer-port 5500]
//                      [--password PASSWORD] [--timeout 10] [--expire-after 60] [--max-connections 200]
//                      [--tls-cert FILE --tls-key FILE] [--allow-cleartext]
//
// Ports may be 0 (the system picks one). A non-loopback --host needs an operator password (--password
// or HELPDESK_DEVSERVER_PASSWORD); the console and /api/ then ask for it by HTTP Basic (any user
// name). The four scripts stay open. It also needs TLS (--tls-cert and --tls-key, PEM), or
// --allow-cleartext, which lets the password cross the network in clear. With TLS the scripts and the
// console are served over HTTPS only. Once both ports listen, stdout gets exactly these lines (https
// with TLS):
//
//   listening http://127.0.0.1:8080/
//   viewer 127.0.0.1::5500
//   scripts http://127.0.0.1:8080/helpdesk/
//
// The viewer line is also the default address offered on acceptance; the parameters handed out are that
// address (or the one the operator gives) followed by "/" and a token of the request's own, which the
// remote-control server's first line on the viewer connection must carry for the two to be linked. Errors go
// to stderr with exit code 2 (options refused) or 1 (cannot listen). SIGTERM and SIGINT end it with 0.
//
// For scripts:
//   GET  /api/state       JSON: operators, token, viewerPort, defaultParameters, scriptExchanges,
//                         requests [{id, state, withdrawn, received, answered, ended, parameters,
//                                    session, fields{ip, jmeno, ...}}],
//                         sessions [{id, state (live|closed), peer, request, started, ended, seconds,
//                                    firstLine}]
//                         request states: waiting, accepted, connected, finished, refused, withdrawn,
//                         expired.
//   POST /api/operators   token, count=N | change=on|off
//   POST /api/accept      token, id [, parameters]  (address; default: the viewer line's HOST::PORT)
//   POST /api/refuse      token, id
//   POST /api/disconnect  token, session
// Posts are form-encoded (curl -d); the token comes from /api/state. They answer {"ok":true,...} or a
// 4xx status with {"ok":false,"error":...}. The console's own forms post the same fields to /duty,
// /accept, /refuse and /disconnect and are answered with 303 to "/".

#include "DevServer.h"
#include "QuitOnSignal.h"
#include "ServerOptionsParser.h"

#include <cstdio>
#include <QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("helpdesk-devserver"));

    const ServerOptionsResult parsed = ServerOptionsParser::parse(
        QCoreApplication::arguments(), qEnvironmentVariable(ServerOptionsParser::passwordVariable));
    if (!parsed.options) {
        std::fputs(qPrintable(parsed.message + u'\n'), parsed.exitCode == 0 ? stdout : stderr);
        return parsed.exitCode;
    }
    const ServerOptions& options = *parsed.options;

    QuitOnSignal quitOnSignal;
    DevServer server(options);
    const QString error = server.start();
    if (!error.isEmpty()) {
        std::fprintf(stderr, "helpdesk-devserver: %s\n", qPrintable(error));
        return 1;
    }

    const QString host = options.host.protocol() == QAbstractSocket::IPv6Protocol
                             ? u'[' + options.host.toString() + u']'
                             : options.host.toString();
    const QString scheme = options.tls ? QStringLiteral("https") : QStringLiteral("http");
    const QString base = QStringLiteral("%1://%2:%3").arg(scheme, host).arg(server.httpPort());
    std::printf("listening %s/\n", qPrintable(base));
    std::printf("viewer %s\n", qPrintable(server.defaultParameters()));
    std::printf("scripts %s%s\n", qPrintable(base), qPrintable(options.prefix));
    std::fflush(stdout);
    return app.exec();
}
