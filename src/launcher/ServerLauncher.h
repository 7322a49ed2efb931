#pragma once

#include <QList>
#include <QObject>
#include <QString>

class ServerStarter;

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

    // How a started server is held. Detached: started as it always was, in our own process group (so a
    // Ctrl+C in the terminal we run in reaches it), and only its end is watched. Contained: for
    // STOP_SERVER=1, a process group of its own, and every process it starts, however it detaches
    // itself, kept within our reach, so that StopServer ends them all.
    enum class Containment
    {
        Detached,
        Contained
    };

    static inline const QString ProgramName = QStringLiteral("Pendrix.dll");
    static constexpr int DefaultStopGraceMs = 5000;

    // starter: the program's one, shared by its launchers and outliving them. programDirectory: where
    // ProgramName is looked for; empty means our executable's folder.
    explicit ServerLauncher(ServerStarter& starter, QString programDirectory = {},
                            Containment containment = Containment::Detached, QObject* parent = nullptr);
    ~ServerLauncher() override;

    // Starts the server with connectArgument passed to "-connect". Returns once the process exists.
    // Fails while a started program is still watched.
    LaunchResult StartServer(const QString& connectArgument);
    // The command line of the last start, as logged, whether it succeeded or not.
    QString CommandLine() const { return m_commandLine; }
    State state() const;
    // The watched program's process id; 0 when Ready.
    qint64 processId() const;

    // Contained only: asks the server started last, and every process descending from it, to end
    // (SIGTERM), and kills what is left of them after the grace time (SIGKILL); the waiting runs on a
    // timer. Reaches the watched server, which is then no longer watched: the launcher is Ready at once,
    // and that server's end is not reported. Reaches as well a server whose end is being reported right
    // now while processes it started still run. Returns whether anything was asked to end; a server that
    // has ended and been reported, or one already being stopped, is not signalled again.
    bool StopServer();
    // Whether a stop is under way: something asked to end still runs.
    bool stopPending() const;
    // For a program that must end at once (its display has gone, no event loop runs any more): finishes
    // every stop under way, waiting at most the rest of each grace time and then killing what is left.
    // Blocks; never much longer than the grace time.
    void finishStops();
    void setStopGraceMs(int ms) { m_stopGraceMs = ms; }
    int stopGraceMs() const { return m_stopGraceMs; }

signals:
    // Once per started program that was not stopped, from the event loop, never inside StartServer.
    void OnTerminate(quint32 exitCode);

private:
    class Watch;
    void watchEnded(Watch* watch, quint32 exitCode);
    void stopFinished(Watch* watch);

    ServerStarter& m_starter;
    QString m_programDirectory;
    Containment m_containment;
    QString m_commandLine;
    Watch* m_watch = nullptr;
    Watch* m_reporting = nullptr; // whose end OnTerminate is reporting
    QList<Watch*> m_stopping;     // asked to end, something of theirs still running
    int m_stopGraceMs = DefaultStopGraceMs;
};
