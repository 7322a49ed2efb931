#pragma once

#include <QObject>
#include <QString>

struct LaunchResult
{
    bool ok = false;
    QString error; // the reason, when ok is false
};

// The remote-control server's command line as logged: "./Pendrix.dll -sc -connect " + argument + " -run".
QString commandLineFor(const QString& connectArgument);

// Starts the remote-control server beside our own executable and reports its end on the UI thread.
// The server is never stopped by us: it outlives this object and the program.
class ServerLauncher : public QObject
{
    Q_OBJECT
public:
    enum class State
    {
        Ready,
        Watching
    };

    static inline const QString ProgramName = QStringLiteral("Pendrix.dll");

    // programDirectory: where ProgramName is looked for; empty means our executable's folder.
    explicit ServerLauncher(QString programDirectory = {}, QObject* parent = nullptr);
    ~ServerLauncher() override;

    // Stores the argument passed to "-connect" and the CommandLine text built from it.
    void setConnectArgument(const QString& connectArgument);
    QString CommandLine() const { return m_commandLine; }

    // Returns once the process exists. Fails while a started program is still watched.
    LaunchResult StartServer();
    State state() const;
    // The watched program's process id; 0 when Ready.
    qint64 processId() const;

signals:
    // Once per started program, from the event loop, never inside StartServer.
    void OnTerminate(quint32 exitCode);

private:
    class Watch;
    void watchEnded(Watch* watch, quint32 exitCode);

    QString m_programDirectory;
    QString m_connectArgument;
    QString m_commandLine;
    Watch* m_watch = nullptr;
};
