#include "TestCertificates.h"

#include <QFile>
#include <QSslKey>

QString TestCertificates::nameOf(Kind kind)
{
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
    }
    return {};
}

QByteArray TestCertificates::readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString TestCertificates::authorityFile() const
{
    return path(QStringLiteral("authority.pem"));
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
    configuration.setLocalCertificate(QSslCertificate(readAll(path(name + ".pem"))));
    configuration.setPrivateKey(QSslKey(readAll(path(name + ".key")), QSsl::Ec));
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}
