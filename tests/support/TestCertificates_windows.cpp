/*
 * Takes certificates, keys and pins from a prepared folder, named by an environment variable,
 * instead of running openssl. make copies them into the temporary folder, where serverKeyPin finds
 * each pin as text.
 */
#include "TestCertificates.h"

#include <QDir>
#include <QFile>
#include <QtDebug>

// The files tests/wine/make-certificates made before the tests, copied so that each test has its own.
bool TestCertificates::make()
{
    const QString made = qEnvironmentVariable("TELVORA_TEST_CERTIFICATES");
    if (!m_dir.isValid() || made.isEmpty()) {
        qWarning("TELVORA_TEST_CERTIFICATES names no folder of made certificates");
        return false;
    }
    const QDir from(made);
    const QStringList files = from.entryList(
        {QStringLiteral("*.pem"), QStringLiteral("*.key"), QStringLiteral("*.pin")}, QDir::Files);
    // This one file stands for the whole set: a folder without it counts as not prepared.
    if (!files.contains(QStringLiteral("authority.pem"))) {
        qWarning() << "no certificates in" << made;
        return false;
    }
    for (const QString& file : files) {
        // QFile::copy does not overwrite, so a second make on the same object fails here.
        if (!QFile::copy(from.filePath(file), path(file)))
            return false;
    }
    return true;
}

QByteArray TestCertificates::serverKeyPin(Kind kind) const
{
    return readAll(path(nameOf(kind) + QStringLiteral(".pin"))).trimmed();
}
