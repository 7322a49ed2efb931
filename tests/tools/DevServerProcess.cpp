/*
 * Starts the server binary on free ports, learns from its first output lines where it listens, and
 * shuts it down again. start() has to succeed before url() gives a usable address, because the
 * scheme and both ports are filled in there. stop() can be called again once the process has
 * ended, which the destructor relies on.
 */
#include "DevServerProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRegularExpression>

DevServerProcess::~DevServerProcess()
{
    stop();
}

QString DevServerProcess::program()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/helpdesk-devserver");
}

bool DevServerProcess::start(const QStringList& arguments, const QProcessEnvironment& environment)
{
    m_process.setProcessEnvironment(environment);
    m_process.setReadChannel(QProcess::StandardOutput);
    m_process.start(program(), QStringList{QStringLiteral("--port"), QStringLiteral("0"),
                                           QStringLiteral("--viewer-port"), QStringLiteral("0")} +
                                   arguments);
    if (!m_process.waitForStarted(20000))
        return false;
    // Three lines appear together once both ports listen.
    QByteArray output;
    const QDeadlineTimer deadline(30000);
    // Output can arrive in pieces, so newlines are counted over everything read so far. A process
    // that exits early ends the wait at once instead of using up the deadline.
    while (output.count('\n') < 3 && !deadline.hasExpired()) {
        if (!m_process.waitForReadyRead(int(deadline.remainingTime())))
            break;
        output += m_process.readAllStandardOutput();
    }
    // Taken before the parsing, so that a failed start still leaves the caller a message to show.
    m_errorOutput = QString::fromUtf8(m_process.readAllStandardError());
    const QStringList lines = QString::fromUtf8(output).split(u'\n');
    const auto listening =
        QRegularExpression(QStringLiteral("^listening (https?)://[^/]+:(\\d+)/$")).match(lines.value(0));
    const auto viewer = QRegularExpression(QStringLiteral("^viewer (\\S+)::(\\d+)$")).match(lines.value(1));
    if (!listening.hasMatch() || !viewer.hasMatch())
        return false;
    m_scheme = listening.captured(1);
    m_httpPort = listening.captured(2).toUShort();
    m_viewerPort = viewer.captured(2).toUShort();
    m_viewerLine = viewer.captured(1) + QStringLiteral("::") + viewer.captured(2);
    // toUShort() gives 0 for a number above 65535, so this also rejects a port that does not fit.
    return m_httpPort != 0 && m_viewerPort != 0;
}

int DevServerProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    m_process.terminate();
    if (!m_process.waitForFinished(30000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
        return -1;
    }
    m_errorOutput += QString::fromUtf8(m_process.readAllStandardError());
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

QUrl DevServerProcess::url(const QString& path) const
{
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3").arg(m_scheme).arg(m_httpPort).arg(path));
}
