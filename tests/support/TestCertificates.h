#pragma once

#include <QSslConfiguration>
#include <QString>
#include <QTemporaryDir>

// Certificates made with the openssl command in a temporary folder, for real TLS over loopback: a test
// authority and server certificates for "localhost" and 127.0.0.1 that are good or wrong in one way each.
// Under Wine a Windows program cannot wait for a Linux command, so there the same files are made before the
// tests (tests/wine/make-certificates) and copied from the folder TELVORA_TEST_CERTIFICATES names.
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
    };

    bool make();                   // false (with a warning) when openssl is missing or failed (Windows: the
                                   // made files are missing)
    QString authorityFile() const; // the test authority, PEM
    QString dir() const { return m_dir.path(); }
    QSslConfiguration serverConfiguration(Kind kind) const;
    // The PEM files behind serverConfiguration, for servers in processes of their own.
    QString certificateFile(Kind kind) const;
    QString keyFile(Kind kind) const;
    // The base64 SHA-256 of the server key's SubjectPublicKeyInfo, as openssl computes it.
    QByteArray serverKeyPin(Kind kind) const;

private:
    static QString nameOf(Kind kind);
    static QByteArray readAll(const QString& path);
    bool run(const QStringList& arguments, const QByteArray& input = {}) const;
    bool sign(const QString& name, const QString& issuer, const QString& altNames, const QString& start,
              const QString& end);
    QString path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};
