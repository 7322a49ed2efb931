/*
 * Makes two self-signed authorities and server certificates that are good or wrong in one way, by
 * running openssl in the temporary folder. make drives the work: run starts a single command, and
 * sign prepares a config and uses two runs, one for the request and one for its signature. The
 * steps pass their results on as files, so an issuer has to be made before anything it signs.
 * serverKeyPin later works from a finished certificate in the same folder.
 */
#include "TestCertificates.h"

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtDebug>

// Made with the openssl command; tests/wine/make-certificates makes the same files for the Windows build.
namespace {

const QString Ec = QStringLiteral("ec");
const QString Local = QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1");

// openssl ca's date form.
QString caDate(const QDate& date)
{
    // Midnight UTC: 31 January 2030 becomes 20300131000000Z.
    return date.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("000000Z");
}

} // namespace

// Works in the temporary folder, which is why the arguments can be bare file names.
bool TestCertificates::run(const QStringList& arguments, const QByteArray& input) const
{
    QProcess openssl;
    openssl.setWorkingDirectory(m_dir.path());
    openssl.start(QStringLiteral("openssl"), arguments);
    if (!openssl.waitForStarted())
        return false;
    openssl.write(input);
    // With no input, openssl meets the end of its standard input at once instead of waiting for
    // it.
    openssl.closeWriteChannel();
    openssl.waitForFinished(30000);
    const bool ok = openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0;
    if (!ok)
        qWarning() << "openssl" << arguments << openssl.readAllStandardError();
    return ok;
}

// issuer is the base name of a certificate and key already in the folder. The common name is the
// new certificate's own base name; the hosts it is valid for come from altNames, which becomes the
// content of section x.
bool TestCertificates::sign(const QString& name, const QString& issuer, const QString& altNames,
                            const QString& start, const QString& end)
{
    const QString config = name + QStringLiteral(".cnf");
    QFile file(path(config));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A database of its own per certificate, so that openssl ca never refuses a repeated subject.
    file.write(QStringLiteral("[ca]\ndefault_ca=d\n[d]\ndatabase=%1.db\nnew_certs_dir=.\nserial=%1.serial\n"
                              "default_md=sha256\npolicy=p\nunique_subject=no\n[p]\ncommonName=supplied\n"
                              "[x]\n%2\n")
                   .arg(name, altNames)
                   .toLatin1());
    file.close();
    // openssl ca expects this file to exist, even when nothing was issued yet.
    QFile database(path(name + QStringLiteral(".db")));
    if (!database.open(QIODevice::WriteOnly))
        return false;
    database.close();
    QFile serial(path(name + QStringLiteral(".serial")));
    if (!serial.open(QIODevice::WriteOnly))
        return false;
    // openssl ca takes the next serial number from here and reads it as hexadecimal.
    serial.write("1000\n");
    serial.close();
    // The second command signs the request that the first one wrote, so it runs only after a
    // success.
    return run({"req", "-new", "-newkey", Ec, "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                name + ".key", "-out", name + ".csr", "-subj", "/CN=" + name}) &&
           run({"ca", "-batch", "-config", config, "-cert", issuer + ".pem", "-keyfile", issuer + ".key",
                "-in", name + ".csr", "-out", name + ".pem", "-startdate", start, "-enddate", end,
                "-extensions", "x", "-notext"});
}

bool TestCertificates::make()
{
    if (!m_dir.isValid() || QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
        return false;
    const QDate today = QDate::currentDate();
    // currentDate is local while caDate writes UTC; two days of margin put the start in the past
    // in every time zone.
    const QString before = caDate(today.addDays(-2));
    const QString after = caDate(today.addDays(30));
    const auto authority = [this](const QString& name) {
        return run({"req", "-x509", "-newkey", Ec, "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                    "-keyout", name + ".key", "-out", name + ".pem", "-days", "60", "-subj", "/CN=" + name,
                    "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                    "keyUsage=critical,keyCertSign,cRLSign"});
    };
    // Both authorities come first because sign reads their .pem and .key. Expired covers 60 to 30
    // days ago and NotYetValid 30 to 60 days ahead, so neither includes today. The self-signed
    // certificate bypasses sign, having no issuer, and is the one server certificate here whose
    // subject is localhost.
    return authority(QStringLiteral("authority")) && authority(QStringLiteral("strangerauthority")) &&
           sign(nameOf(Kind::Valid), QStringLiteral("authority"), Local, before, after) &&
           sign(nameOf(Kind::Expired), QStringLiteral("authority"), Local, caDate(today.addDays(-60)),
                caDate(today.addDays(-30))) &&
           sign(nameOf(Kind::NotYetValid), QStringLiteral("authority"), Local, caDate(today.addDays(30)),
                caDate(today.addDays(60))) &&
           sign(nameOf(Kind::WrongName), QStringLiteral("authority"),
                QStringLiteral("subjectAltName=DNS:helpdesk.other.invalid"), before, after) &&
           sign(nameOf(Kind::UnknownIssuer), QStringLiteral("strangerauthority"), Local, before, after) &&
           run({"req", "-x509", "-newkey", Ec, "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                "-keyout", nameOf(Kind::SelfSigned) + ".key", "-out", nameOf(Kind::SelfSigned) + ".pem",
                "-days", "30", "-subj", "/CN=localhost", "-addext", Local});
}

QByteArray TestCertificates::serverKeyPin(Kind kind) const
{
    QProcess pipeline;
    pipeline.setWorkingDirectory(m_dir.path());
    // The name goes into the command unquoted, so it has to be a single plain shell word. The
    // working directory set above lets it do without a path.
    pipeline.start(QStringLiteral("sh"),
                   {"-c", "openssl x509 -in " + nameOf(kind) +
                              ".pem -pubkey -noout | openssl pkey -pubin -outform der | "
                              "openssl dgst -sha256 -binary | base64"});
    pipeline.waitForFinished(30000);
    return pipeline.readAllStandardOutput().trimmed();
}
