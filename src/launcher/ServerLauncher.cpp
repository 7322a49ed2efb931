#include "launcher/ServerLauncher.h"

#include "launcher/ServerLauncherWatch.h"
#include "launcher/ServerStarter.h"

#include <QCoreApplication>
#include <QDir>

#include <utility>

QString commandLineFor(const QString& connectArgument)
{
    return QStringLiteral("./") + ServerLauncher::ProgramName + QStringLiteral(" -sc -connect ") +
           connectArgument + QStringLiteral(" -run");
}

ServerLauncher::ServerLauncher(ServerStarter& starter, QString programDirectory, Containment containment,
                               QObject* parent)
    : QObject(parent), m_starter(starter), m_programDirectory(std::move(programDirectory)),
      m_containment(containment)
{}

ServerLauncher::~ServerLauncher()
{
    // No report, and a server not asked to end is left running: it outlives us by design. A stop
    // already asked for is finished here, bounded by the grace time, since no timer will run after us.
    finishStops();
    delete m_watch;
}

void ServerLauncher::finishStops()
{
    // A reported server being stopped joins the others once its report returns, which it never will.
    if (m_reporting != nullptr && m_reporting->stopping() && !m_stopping.contains(m_reporting))
        m_reporting->finishStopNow();
    for (Watch* watch : std::as_const(m_stopping)) {
        watch->finishStopNow();
        delete watch;
    }
    m_stopping.clear();
}

LaunchResult ServerLauncher::StartServer(const QString& connectArgument)
{
    m_commandLine = commandLineFor(connectArgument);
    if (m_watch != nullptr)
        return {false, QStringLiteral("Cannot perform this operation when process is running")};

    // Beside our own executable, not wherever the current directory happens to be.
    const QString directory =
        m_programDirectory.isEmpty() ? QCoreApplication::applicationDirPath() : m_programDirectory;
    const QString program = QDir(directory).filePath(ProgramName);
    // The argument goes as one argv entry, never through a shell, so nothing in it is split or run.
    ServerStarter::Started started = m_starter.start(
        program, {QStringLiteral("-sc"), QStringLiteral("-connect"), connectArgument, QStringLiteral("-run")},
        m_containment);
    if (started.process == nullptr) {
        if (started.errorCode == 0)
            return {false, QStringLiteral("A call to an OS function failed")};
        return {
            false,
            QStringLiteral("System Error.  Code: %1.\r\n%2").arg(started.errorCode).arg(started.errorText)};
    }
    m_watch = new Watch(this, std::move(started.process));
    return {true, {}};
}

ServerLauncher::State ServerLauncher::state() const
{
    return m_watch != nullptr ? State::Watching : State::Ready;
}

qint64 ServerLauncher::processId() const
{
    return m_watch != nullptr ? m_watch->processId() : 0;
}

bool ServerLauncher::StopServer()
{
    if (m_containment != Containment::Contained)
        return false;
    bool asked = false;
    // Ready from here on: a new server may start while this one's grace time runs, and this one's end is
    // no longer news to anyone, since support went off with the stop.
    if (m_watch != nullptr && m_watch->stop(m_stopGraceMs)) {
        m_stopping.append(std::exchange(m_watch, nullptr));
        asked = true;
    }
    if (m_reporting != nullptr && m_reporting->stop(m_stopGraceMs))
        asked = true;
    return asked;
}

bool ServerLauncher::stopPending() const
{
    return !m_stopping.isEmpty() || (m_reporting != nullptr && m_reporting->stopping());
}

void ServerLauncher::watchEnded(Watch* watch, quint32 exitCode)
{
    if (watch != m_watch)
        return; // stopped before it ended: not reported, and its stop goes on
    // Ready before the report, so that its handler may start a server again.
    m_watch = nullptr;
    Watch* const outer = std::exchange(m_reporting, watch);
    // Can run other handlers, local event loops included, before it returns.
    emit OnTerminate(exitCode);
    m_reporting = outer;
    if (watch->stopping()) {
        m_stopping.append(watch);
        return;
    }
    // The watch is inside its own notification here, hence deleted later.
    watch->reap();
    watch->deleteLater();
}

void ServerLauncher::stopFinished(Watch* watch)
{
    // One whose report is still running is collected when the report returns. Called from the watch's
    // own notifications, hence deleted later.
    if (!m_stopping.removeOne(watch))
        return;
    watch->reap();
    watch->deleteLater();
}
