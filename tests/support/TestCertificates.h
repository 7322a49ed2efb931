#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <QTemporaryDir>

struct TlsPolicy;

// Certificates made with the openssl command in a temporary folder, for real TLS over loopback: a test
// authority and server certificates for "localhost" and 127.0.0.1 that are good or wrong in one way each.
class TestCertificates
{
public:
    enum class Kind
    {
        Valid,       // issued by the test authority for localhost and 127.0.0.1
        Expired,     // ... but no longer valid
        NotYetValid, // ... but valid only in years to come
        WrongName,   // issued by the test authority for another name
        UnknownIssuer,
        SelfSigned,
        SecondAuthority, // issued for localhost by a second test authority, trusted as much as the first
        ViaIntermediate, // issued by an intermediate of the test authority, which the server sends along
        // issued by an intermediate of the second authority that bears the first authority's name, which
        // the server sends along: a name that only a signature check tells from the real one
        ForgedIssuerName,
    };

    bool make();                     // false (with a warning) when openssl is missing or failed
    QString authorityFile() const;   // the test authority, PEM
    QString authoritiesFile() const; // the test authority and the second one, PEM
    // Trust as a CA_FILE of both test authorities gives it, with these pins.
    TlsPolicy trust(const QString& pins = {}) const;
    QString dir() const { return m_dir.path(); }
    // The server's certificate, with the intermediate it was issued by where there is one.
    QSslConfiguration serverConfiguration(Kind kind) const;
    // The PEM files behind serverConfiguration, for servers in processes of their own.
    QString certificateFile(Kind kind) const;
    QString keyFile(Kind kind) const;
    QString intermediateFile() const; // the intermediate of ViaIntermediate
    // The base64 SHA-256 of the server key's SubjectPublicKeyInfo, as openssl computes it.
    QByteArray serverKeyPin(Kind kind) const;
    // The same of the certificate in a PEM file.
    QByteArray keyPin(const QString& pemFile) const;
    // `count` certificates for /CN=subject issued in the name of /CN=issuer, all signed by one key of
    // nobody's authority: a tangle of names, which only signatures tell apart. Empty when openssl failed.
    QList<QSslCertificate> tangle(const QString& subject, const QString& issuer, int count) const;

private:
    bool run(const QStringList& arguments, const QByteArray& input = {}) const;
    // Issues name.pem for the subject /CN=name, or /CN=subject when given, with the extensions listed.
    bool sign(const QString& name, const QString& issuer, const QString& extensions, const QString& start,
              const QString& end, const QString& subject = {});
    QString path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};
