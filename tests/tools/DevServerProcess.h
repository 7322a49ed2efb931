#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QUrl>

// The real helpdesk-devserver binary, started on ephemeral ports; its address is read from the
// lines it prints once it listens.
class DevServerProcess
{
public:
    DevServerProcess() = default;
    ~DevServerProcess();
    DevServerProcess(const DevServerProcess&) = delete;
    DevServerProcess& operator=(const DevServerProcess&) = delete;

    static QString program();

    // Starts with --port 0 --viewer-port 0 plus the given arguments; false when it did not listen.
    bool start(const QStringList& arguments = {},
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
    // Stops it with SIGTERM; returns the exit code, or -1 when it crashed or did not stop.
    int stop();

    QUrl url(const QString& path) const;
    QUrl script(const QString& name) const { return url(QStringLiteral("/helpdesk/") + name); }
    quint16 httpPort() const { return m_httpPort; }
    QString scheme() const { return m_scheme; } // https when it serves TLS
    quint16 viewerPort() const { return m_viewerPort; }
    QString viewerLine() const { return m_viewerLine; }
    QString errorOutput() const { return m_errorOutput; }

private:
    QProcess m_process;
    QString m_scheme = QStringLiteral("http");
    quint16 m_httpPort = 0;
    quint16 m_viewerPort = 0;
    QString m_viewerLine;
    QString m_errorOutput;
};
