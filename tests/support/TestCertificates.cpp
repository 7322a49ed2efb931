/*
 * Builds a set of certificates in the temporary folder by running openssl, then hands them out as
 * Qt objects, file paths and key pins. make must succeed first: it creates the self-signed
 * authorities, has sign issue server certificates and intermediates from them, and joins the two
 * trusted authorities into one file. Nothing but the folder links these steps to the later
 * getters: nameOf and intermediateOf give a base name, and an extension such as .pem or .key
 * completes it. openssl runs inside the folder and takes bare file names, while the Qt code goes
 * through path.
 */
#include "TestCertificates.h"

#include "http/TlsPolicy.h"

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QStandardPaths>
#include <QtDebug>

namespace {

const QString Ec = QStringLiteral("ec");
const QString Local = QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1");
// Extensions for an intermediate: without CA:TRUE and keyCertSign a verifier would refuse what it
// issues. The newline separates two lines of the config section that sign writes.
const QString Authority =
    QStringLiteral("basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign");

// The base name of the kind's files, and the certificate's common name when sign gets no subject.
// Two kinds with the same name would overwrite each other's files.
QString nameOf(TestCertificates::Kind kind)
{
    using Kind = TestCertificates::Kind;
    switch (kind) {
    case Kind::Valid:
        return QStringLiteral("valid");
    case Kind::Expired:
        return QStringLiteral("expired");
    case Kind::NotYetValid:
        return QStringLiteral("future");
    case Kind::WrongName:
        return QStringLiteral("othername");
    case Kind::UnknownIssuer:
        return QStringLiteral("stranger");
    case Kind::SelfSigned:
        return QStringLiteral("selfsigned");
    case Kind::SecondAuthority:
        return QStringLiteral("second");
    case Kind::ViaIntermediate:
        return QStringLiteral("viaintermediate");
    case Kind::ForgedIssuerName:
        return QStringLiteral("forgedissuer");
    }
    return {};
}

// The intermediate a server of this kind sends along; empty when none.
QString intermediateOf(TestCertificates::Kind kind)
{
    using Kind = TestCertificates::Kind;
    if (kind == Kind::ViaIntermediate)
        return QStringLiteral("intermediate");
    if (kind == Kind::ForgedIssuerName)
        return QStringLiteral("forgedintermediate");
    return {};
}

// openssl ca's date form.
QString caDate(const QDate& date)
{
    // Midnight UTC: 5 March 2030 becomes 20300305000000Z.
    return date.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("000000Z");
}

// A file that cannot be opened reads as empty, which a caller cannot tell from an empty file.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

bool TestCertificates::run(const QStringList& arguments, const QByteArray& input) const
{
    QProcess openssl;
    openssl.setWorkingDirectory(m_dir.path());
    openssl.start(QStringLiteral("openssl"), arguments);
    if (!openssl.waitForStarted())
        return false;
    openssl.write(input);
    // Ends openssl's standard input, so that a command reading it does not wait for more.
    openssl.closeWriteChannel();
    openssl.waitForFinished(30000);
    const bool ok = openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0;
    if (!ok)
        qWarning() << "openssl" << arguments << openssl.readAllStandardError();
    return ok;
}

// Writes a config for openssl ca, makes a new key and request, then has the issuer sign the
// request. issuer is a base name whose .pem and .key must already be in the folder. start and end
// are in caDate's form, and extensions holds config lines that land in section x.
bool TestCertificates::sign(const QString& name, const QString& issuer, const QString& extensions,
                            const QString& start, const QString& end, const QString& subject)
{
    const QString config = name + QStringLiteral(".cnf");
    QFile file(path(config));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A database of its own per certificate, so that openssl ca never refuses a repeated subject.
    file.write(QStringLiteral("[ca]\ndefault_ca=d\n[d]\ndatabase=%1.db\nnew_certs_dir=.\nserial=%1.serial\n"
                              "default_md=sha256\npolicy=p\nunique_subject=no\n[p]\ncommonName=supplied\n"
                              "[x]\n%2\n")
                   .arg(name, extensions)
                   .toLatin1());
    file.close();
    // openssl ca expects its database file to exist; an empty one means that nothing was issued
    // yet.
    QFile database(path(name + QStringLiteral(".db")));
    if (!database.open(QIODevice::WriteOnly))
        return false;
    database.close();
    QFile serial(path(name + QStringLiteral(".serial")));
    if (!serial.open(QIODevice::WriteOnly))
        return false;
    // The next serial number, in hexadecimal.
    serial.write("1000\n");
    serial.close();
    // The request carries just a common name, the one field that policy p asks for. A given
    // subject changes that name but not the file names.
    return run({"req", "-new", "-newkey", Ec, "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                name + ".key", "-out", name + ".csr", "-subj",
                "/CN=" + (subject.isEmpty() ? name : subject)}) &&
           run({"ca", "-batch", "-config", config, "-cert", issuer + ".pem", "-keyfile", issuer + ".key",
                "-in", name + ".csr", "-out", name + ".pem", "-startdate", start, "-enddate", end,
                "-extensions", "x", "-notext"});
}

// Each signature needs files from an earlier step: an authority comes before what it signs, an
// intermediate before its server certificate. The chain of && stops at the first failure and
// leaves the files made so far.
bool TestCertificates::make()
{
    if (!m_dir.isValid() || QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
        return false;
    const QDate today = QDate::currentDate();
    // Two days back lies in the past in every time zone, although currentDate is local and caDate
    // writes UTC.
    const QString before = caDate(today.addDays(-2));
    const QString after = caDate(today.addDays(30));
    const auto authority = [this](const QString& name) {
        return run({"req", "-x509", "-newkey", Ec, "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                    "-keyout", name + ".key", "-out", name + ".pem", "-days", "60", "-subj", "/CN=" + name,
                    "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                    "keyUsage=critical,keyCertSign,cRLSign"});
    };
    const QString first = QStringLiteral("authority");
    const QString second = QStringLiteral("secondauthority");
    // The forged intermediate is signed by the second authority but has the subject "authority",
    // so the server certificate below it names the first authority as its issuer without that
    // authority's key having signed anything in the chain. Expired ended 30 days ago, and
    // NotYetValid starts 30 days from now. authorities.pem leaves out strangerauthority, which is
    // what makes UnknownIssuer unknown.
    return authority(first) && authority(QStringLiteral("strangerauthority")) && authority(second) &&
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
                "-days", "30", "-subj", "/CN=localhost", "-addext", Local}) &&
           sign(nameOf(Kind::SecondAuthority), second, Local, before, after) &&
           sign(intermediateOf(Kind::ViaIntermediate), first, Authority, before, after) &&
           sign(nameOf(Kind::ViaIntermediate), intermediateOf(Kind::ViaIntermediate), Local, before, after) &&
           sign(intermediateOf(Kind::ForgedIssuerName), second, Authority, before, after, first) &&
           sign(nameOf(Kind::ForgedIssuerName), intermediateOf(Kind::ForgedIssuerName), Local, before,
                after) &&
           writeFile(path(QStringLiteral("authorities.pem")),
                     readAll(authorityFile()) + readAll(path(second + QStringLiteral(".pem"))));
}

QString TestCertificates::authorityFile() const
{
    return path(QStringLiteral("authority.pem"));
}

QString TestCertificates::authoritiesFile() const
{
    return path(QStringLiteral("authorities.pem"));
}

// Needs the file that make writes last; before that, load is given empty bytes.
TlsPolicy TestCertificates::trust(const QString& pins) const
{
    return TlsPolicy::load(readAll(authoritiesFile()), pins);
}

QString TestCertificates::intermediateFile() const
{
    return path(intermediateOf(Kind::ViaIntermediate) + QStringLiteral(".pem"));
}

QString TestCertificates::certificateFile(Kind kind) const
{
    return path(nameOf(kind) + QStringLiteral(".pem"));
}

QString TestCertificates::keyFile(Kind kind) const
{
    return path(nameOf(kind) + QStringLiteral(".key"));
}

QSslConfiguration TestCertificates::serverConfiguration(Kind kind) const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    const QString name = nameOf(kind);
    // The server's own certificate goes first and its issuer after it, the order in which TLS
    // sends a chain.
    QList<QSslCertificate> chain{QSslCertificate(readAll(path(name + ".pem")))};
    if (const QString intermediate = intermediateOf(kind); !intermediate.isEmpty())
        chain.append(QSslCertificate(readAll(path(intermediate + ".pem"))));
    configuration.setLocalCertificateChain(chain);
    configuration.setPrivateKey(QSslKey(readAll(path(name + ".key")), QSsl::Ec));
    // The server asks its clients for no certificate.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

QByteArray TestCertificates::serverKeyPin(Kind kind) const
{
    return keyPin(certificateFile(kind));
}

// One pipe takes the public key out of the certificate, turns it into DER, hashes it and writes
// the 32 bytes as 44 base64 characters. pemFile reaches the shell as $0, an argument and not
// script text, so spaces in a path need no escaping. A relative path is looked up in the temporary
// folder.
QByteArray TestCertificates::keyPin(const QString& pemFile) const
{
    QProcess pipeline;
    pipeline.setWorkingDirectory(m_dir.path());
    pipeline.start(QStringLiteral("sh"), {"-c",
                                          "openssl x509 -in \"$0\" -pubkey -noout | "
                                          "openssl pkey -pubin -outform der | "
                                          "openssl dgst -sha256 -binary | base64",
                                          pemFile});
    pipeline.waitForFinished(30000);
    return pipeline.readAllStandardOutput().trimmed();
}

// Makes one key, a throwaway authority named issuer and one request for subject, then signs that
// request count times. A count of 3 gives three certificates with the same names and the same
// public key, with the serials 1, 2 and 3. The request uses the signing key too, so one key pair
// serves for everything here.
QList<QSslCertificate> TestCertificates::tangle(const QString& subject, const QString& issuer,
                                                int count) const
{
    // One shell for all of them: a process per certificate would cost more than the certificates.
    const QString name = QStringLiteral("tangle-%1-%2").arg(subject, issuer);
    const QString script = QStringLiteral(R"(set -e
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$0.key" -out "$0.ca" \
    -days 30 -subj "/CN=$2" -addext basicConstraints=critical,CA:TRUE 2>/dev/null
openssl req -new -key "$0.key" -out "$0.csr" -subj "/CN=$1"
: >"$0.pem"
printf 'basicConstraints=critical,CA:TRUE\n' >"$0.ext"
i=0
while [ "$i" -lt "$3" ]; do
    i=$((i + 1))
    openssl x509 -req -in "$0.csr" -CA "$0.ca" -CAkey "$0.key" -set_serial "$i" -days 30 \
        -extfile "$0.ext" 2>/dev/null >>"$0.pem"
done)");
    QProcess shell;
    shell.setWorkingDirectory(m_dir.path());
    // What follows the script becomes $0 to $3: base name of the files, subject, issuer and count.
    shell.start(QStringLiteral("sh"), {"-c", script, name, subject, issuer, QString::number(count)});
    if (!shell.waitForFinished(60000) || shell.exitStatus() != QProcess::NormalExit ||
        shell.exitCode() != 0) {
        qWarning() << "openssl" << shell.readAllStandardError();
        return {};
    }
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(path(name + ".pem"));
    // A number other than the one asked for gives an empty list, not a partial one.
    return certificates.size() == count ? certificates : QList<QSslCertificate>();
}
