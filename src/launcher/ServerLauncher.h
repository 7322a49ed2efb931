#pragma once

#include <QList>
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
// The server outlives this object and the program unless StopServer is called.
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
    static constexpr int DefaultStopGraceMs = 5000;

    // programDirectory: where ProgramName is looked for; empty means our executable's folder.
    explicit ServerLauncher(QString programDirectory = {}, QObject* parent = nullptr);
    ~ServerLauncher() override;

    // With STOP_SERVER: the servers started from now on run in a group of their own (Windows: a job
    // object), so that StopServer reaches whatever they start. Without, a server starts as any program
    // would. (The Linux build starts every server in a group of its own so far.)
    void setOwnGroup(bool ownGroup) { m_ownGroup = ownGroup; }
    bool ownGroup() const { return m_ownGroup; }

    // Stores the argument passed to "-connect" and the CommandLine text built from it.
    void setConnectArgument(const QString& connectArgument);
    QString CommandLine() const { return m_commandLine; }

    // Returns once the process exists. Fails while a started program is still watched.
    LaunchResult StartServer();
    State state() const;
    // The watched program's process id; 0 when Ready.
    qint64 processId() const;

    // Asks the server started last, and every process of its group, to end (SIGTERM), and kills what
    // is left of them after the grace time (SIGKILL); the waiting runs on a timer. Reaches the watched
    // server, or one whose end is being reported right now while its group still runs. Returns whether
    // anything was asked to end; a server that has ended and been reported, or one already being stopped,
    // is not signalled again.
    bool StopServer();
    // Whether a stop's grace time is running.
    bool stopPending() const;
    void setStopGraceMs(int ms) { m_stopGraceMs = ms; }
    int stopGraceMs() const { return m_stopGraceMs; }

signals:
    // Once per started program, from the event loop, never inside StartServer.
    void OnTerminate(quint32 exitCode);

private:
    class Watch;
    void watchEnded(Watch* watch, quint32 exitCode);
    void stopFinished(Watch* watch);

    QString m_programDirectory;
    QString m_connectArgument;
    QString m_commandLine;
    Watch* m_watch = nullptr;
    Watch* m_reporting = nullptr;  // whose end OnTerminate is reporting
    QList<Watch*> m_endedStopping; // ended, their group's grace time still running
    int m_stopGraceMs = DefaultStopGraceMs;
    bool m_ownGroup = false;
};
