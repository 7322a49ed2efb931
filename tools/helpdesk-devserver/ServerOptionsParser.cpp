/*
 * Turns the command line into checked ServerOptions, or into a message and an exit code. parse()
 * declares the options, then checks the values group by group and stops at the first one it
 * refuses. The TLS files are read late, by tlsConfiguration(), which gets their bytes from
 * fileBytes() and tries the finished setup in sessionRefusal(). The final test, on listening
 * beyond loopback without TLS, needs that result, so it must stay after it.
 */
#include "ServerOptionsParser.h"

#include <QCommandLineParser>
#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads the text as an unsigned decimal number, so an empty text, "-1" and "65536" all give
// nothing. 0 passes, as it asks for a free port.
std::optional<quint16> portValue(const QString& text)
{
    bool ok = false;
    const uint value = text.toUInt(&ok);
    if (!ok || value > 65535)
        return std::nullopt;
    return quint16(value);
}

// Seconds with an optional fraction, from a millisecond up to a day.
std::optional<int> millisecondsValue(const QString& text)
{
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    if (!ok || !(seconds >= 0.001 && seconds <= 86400))
        return std::nullopt;
    // 2.5 gives 2500, and the upper limit gives 86400000, which still fits an int.
    return int(seconds * 1000);
}

// Code 2 marks a command line that was refused; the help text goes out with 0.
ServerOptionsResult refused(const QString& message)
{
    return {std::nullopt, message, 2};
}

// The file's bytes, or an error text naming the option and the file.
std::optional<QByteArray> fileBytes(const QString& option, const QString& path, QString& error)
{
    // A bound against reading a device or a huge file by mistake; PEM chains are a few kilobytes.
    constexpr qint64 maxPemBytes = 1024 * 1024;
    // Opened without blocking and then looked at: a FIFO would hold the start until something wrote to it.
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info = {};
    // fstat() is skipped when open() failed, so errno belongs to the call that went wrong. The
    // message is built before close(), which could change errno.
    if (fd < 0 || fstat(fd, &info) != 0) {
        error = QStringLiteral("%1: cannot read %2: %3")
                    .arg(option, path, QString::fromLocal8Bit(strerror(errno)));
        if (fd >= 0)
            close(fd);
        return std::nullopt;
    }
    // Looks at the opened descriptor rather than the path again, so the file checked is the file
    // read. Exactly 1048576 bytes still pass.
    if (!S_ISREG(info.st_mode) || info.st_size > maxPemBytes) {
        error = S_ISREG(info.st_mode)
                    ? QStringLiteral("%1: cannot read %2: larger than %3 bytes")
                          .arg(option, path)
                          .arg(maxPemBytes)
                    : QStringLiteral("%1: cannot read %2: not a regular file").arg(option, path);
        close(fd);
        return std::nullopt;
    }
    QFile file;
    // From here on the QFile owns the descriptor and closes it on return; only when open() fails
    // is it still ours to close.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        close(fd);
        error = QStringLiteral("%1: cannot read %2").arg(option, path);
        return std::nullopt;
    }
    // Bounded again, in case the file has grown since its size was checked.
    return file.read(maxPemBytes);
}

// Why the TLS library will not serve with this key and the chain's first certificate; nothing when it
// will. Its own check (the key must belong to that certificate) runs as a server-side session is set
// up, here on one end of a socket pair that no client ever uses.
std::optional<QString> sessionRefusal(const QSslConfiguration& configuration)
{
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return QString::fromLocal8Bit(strerror(errno));
    QSslSocket probe;
    probe.setSslConfiguration(configuration);
    QString refusal;
    // Keeps the first error, as later ones may only follow from it. The handler must be connected
    // before the session is started, or an error reported during that call would be missed.
    QObject::connect(&probe, &QSslSocket::errorOccurred, &probe, [&] {
        if (refusal.isEmpty())
            refusal = probe.errorString();
    });
    // When the probe does not take the descriptor it has to be closed here; otherwise the probe
    // closes it. The other end stays ours on both paths and is closed below.
    if (!probe.setSocketDescriptor(ends[0])) {
        close(ends[0]);
        refusal = probe.errorString();
    } else {
        probe.startServerEncryption();
        // The attempt ends here without waiting for a handshake, since nothing will ever answer at
        // the other end.
        probe.abort();
    }
    close(ends[1]);
    if (refusal.isEmpty())
        return std::nullopt;
    return refusal;
}

// The server's TLS setup from a PEM certificate chain (server first) and its PEM private key.
std::optional<QSslConfiguration> tlsConfiguration(const QString& certPath, const QString& keyPath,
                                                  QString& error)
{
    if (!QSslSocket::supportsSsl()) {
        error = QStringLiteral("TLS is not available: %1").arg(QSslSocket::sslLibraryVersionString());
        return std::nullopt;
    }
    const auto certBytes = fileBytes(QStringLiteral("--tls-cert"), certPath, error);
    if (!certBytes)
        return std::nullopt;
    const auto keyBytes = fileBytes(QStringLiteral("--tls-key"), keyPath, error);
    if (!keyBytes)
        return std::nullopt;
    const QList<QSslCertificate> chain = QSslCertificate::fromData(*certBytes, QSsl::Pem);
    if (chain.isEmpty() || chain.first().isNull()) {
        error = QStringLiteral("--tls-cert: no PEM certificate in %1").arg(certPath);
        return std::nullopt;
    }
    QSslKey key;
    // QSslKey has to be told the algorithm and gives a null key when the bytes do not fit it, so
    // the kinds are tried in turn. A key that needs a passphrase stays null for all three, as none
    // is given.
    for (const QSsl::KeyAlgorithm algorithm : {QSsl::Ec, QSsl::Rsa, QSsl::Dsa}) {
        key = QSslKey(*keyBytes, algorithm, QSsl::Pem, QSsl::PrivateKey);
        if (!key.isNull())
            break;
    }
    if (key.isNull()) {
        error = QStringLiteral("--tls-key: no unencrypted PEM private key in %1").arg(keyPath);
        return std::nullopt;
    }
    const QString notItsKey =
        QStringLiteral("--tls-key: the key in %1 does not belong to the first certificate in %2")
            .arg(keyPath, certPath);
    // Catches a key of another kind, such as an RSA key beside an EC certificate. Two RSA keys
    // that differ pass this test and are left to sessionRefusal().
    if (key.algorithm() != chain.first().publicKey().algorithm()) {
        error = notItsKey;
        return std::nullopt;
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain(chain);
    configuration.setPrivateKey(key);
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    // Clients are not asked for certificates; the console has its password.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    // Otherwise every handshake would fail, after the start had announced https:// as if all were well.
    if (const std::optional<QString> refusal = sessionRefusal(configuration)) {
        error = notItsKey + QStringLiteral(" (") + *refusal + QLatin1Char(')');
        return std::nullopt;
    }
    return configuration;
}

} // namespace

// Default values are texts like those the user gives and pass through the same checks. The
// environment password comes in as an argument, so the function does not read the environment
// itself.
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
    const QCommandLineOption timeoutOption(
        QStringLiteral("timeout"),
        QStringLiteral("Seconds an idle connection stays open, a request may take to arrive and a viewer "
                       "connection may take to greet (default 10)."),
        QStringLiteral("seconds"), QStringLiteral("10"));
    const QCommandLineOption expireOption(
        QStringLiteral("expire-after"),
        QStringLiteral("Seconds after which a waiting request that its client no longer polls expires "
                       "(default 60)."),
        QStringLiteral("seconds"), QStringLiteral("60"));
    const QCommandLineOption connectionsOption(
        QStringLiteral("max-connections"),
        QStringLiteral("Open HTTP connections at most; the one idle longest makes room (default 200)."),
        QStringLiteral("count"), QStringLiteral("200"));
    const QCommandLineOption certOption(
        QStringLiteral("tls-cert"),
        QStringLiteral(
            "PEM certificate (chain, server first): serve the scripts and the console over HTTPS."),
        QStringLiteral("file"));
    const QCommandLineOption keyOption(QStringLiteral("tls-key"),
                                       QStringLiteral("PEM private key of --tls-cert, unencrypted."),
                                       QStringLiteral("file"));
    const QCommandLineOption cleartextOption(
        QStringLiteral("allow-cleartext"),
        QStringLiteral(
            "Allow a non-loopback --host without TLS. Not recommended: the operator password, "
            "the requests and the answers then cross the network readable by anyone on the path."));
    parser.addOptions({helpOption, hostOption, portOption, prefixOption, viewerOption, passwordOption,
                       timeoutOption, expireOption, connectionsOption, certOption, keyOption,
                       cleartextOption});

    // parse() only reports an error, where QCommandLineParser::process() would print it and end
    // the program; here the caller gets the text and the code.
    if (!parser.parse(arguments))
        return refused(parser.errorText());
    // Tested before any value is checked, so --help works beside a bad port or host. An unknown
    // option is still reported first.
    if (parser.isSet(helpOption))
        return {std::nullopt, parser.helpText(), 0};
    if (!parser.positionalArguments().isEmpty())
        return refused(QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().first()));

    ServerOptions options;
    const QString host = parser.value(hostOption);
    // QHostAddress reads address literals and looks up no names, so "localhost" is translated by
    // hand, to 127.0.0.1. Other names give a null address and are refused below.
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

    const auto timeout = millisecondsValue(parser.value(timeoutOption));
    const auto expireAfter = millisecondsValue(parser.value(expireOption));
    if (!timeout || !expireAfter)
        return refused(QStringLiteral("--timeout and --expire-after must be seconds from 0.001 to 86400"));
    options.timeoutMs = *timeout;
    options.expireAfterMs = *expireAfter;
    bool countOk = false;
    options.maxConnections = parser.value(connectionsOption).toInt(&countOk);
    // Each connection is a descriptor; the usual limit is 1024 for the whole process.
    if (!countOk || options.maxConnections < 1 || options.maxConnections > 900)
        return refused(QStringLiteral("--max-connections must be a number from 1 to 900"));

    options.prefix = parser.value(prefixOption);
    // An empty prefix fails the first test. In a URL "?" starts the query and "#" the fragment, so
    // a path never contains either as such and a prefix with one could not match.
    if (!options.prefix.startsWith(u'/') || options.prefix.contains(u'?') || options.prefix.contains(u'#'))
        return refused(QStringLiteral("--prefix must start with / and hold no ? or #"));

    // Being set is what counts: --password with an empty value overrides the environment and
    // leaves no password, which the next test accepts on loopback only.
    options.password = parser.isSet(passwordOption) ? parser.value(passwordOption) : environmentPassword;
    if (!options.host.isLoopback() && options.password.isEmpty()) {
        return refused(QStringLiteral("refusing to listen on %1 without an operator password: "
                                      "give --password or set %2, or listen on 127.0.0.1")
                           .arg(options.host.toString(), QLatin1String(passwordVariable)));
    }

    // True when exactly one of the two is given; with neither, the server speaks plain HTTP.
    if (parser.isSet(certOption) != parser.isSet(keyOption))
        return refused(QStringLiteral("--tls-cert and --tls-key go together"));
    if (parser.isSet(certOption)) {
        QString error;
        options.tls = tlsConfiguration(parser.value(certOption), parser.value(keyOption), error);
        if (!options.tls)
            return refused(error);
    }
    if (!options.host.isLoopback() && !options.tls && !parser.isSet(cleartextOption)) {
        return refused(QStringLiteral("refusing to listen on %1 without TLS: the operator password would "
                                      "cross the network in clear; give --tls-cert and --tls-key "
                                      "(or, not recommended, --allow-cleartext)")
                           .arg(options.host.toString()));
    }
    return {options, {}, 0};
}
