#include "launcher/ServerLauncher.h"

#include "launcher/ServerLauncherWatch.h"

#include <QCoreApplication>
#include <QDir>

#include <utility>

QString commandLineFor(const QString& connectArgument)
{
    return QStringLiteral("./") + ServerLauncher::ProgramName + QStringLiteral(" -sc -connect ") +
           connectArgument + QStringLiteral(" -run");
}

ServerLauncher::ServerLauncher(QString programDirectory, QObject* parent)
    : QObject(parent), m_programDirectory(std::move(programDirectory))
{}

ServerLauncher::~ServerLauncher()
{
    // No report, and the program is left running: it outlives us by design. A stop already asked for
    // is finished here, bounded by the grace time, since no timer will run after us.
    for (Watch* watch : std::as_const(m_endedStopping)) {
        watch->finishStopNow();
        delete watch;
    }
    if (m_watch != nullptr)
        m_watch->finishStopNow();
    delete m_watch;
}

void ServerLauncher::setConnectArgument(const QString& connectArgument)
{
    m_connectArgument = connectArgument;
    m_commandLine = commandLineFor(connectArgument);
}

LaunchResult ServerLauncher::StartServer()
{
    if (m_watch != nullptr)
        return {false, QStringLiteral("Cannot perform this operation when process is running")};

    // Beside our own executable, not wherever the current directory happens to be.
    const QString directory =
        m_programDirectory.isEmpty() ? QCoreApplication::applicationDirPath() : m_programDirectory;
    const QString program = QDir(directory).filePath(ProgramName);
    // The argument goes as one argv entry, never through a shell, so nothing in it is split or run.
    const Watch::Started started = Watch::start(
        this, program,
        {QStringLiteral("-sc"), QStringLiteral("-connect"), m_connectArgument, QStringLiteral("-run")});
    if (started.watch == nullptr) {
        if (started.errorCode == 0)
            return {false, QStringLiteral("A call to an OS function failed")};
        return {
            false,
            QStringLiteral("System Error.  Code: %1.\r\n%2").arg(started.errorCode).arg(started.errorText)};
    }
    m_watch = started.watch;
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
    bool asked = false;
    if (m_watch != nullptr)
        asked = m_watch->stop(m_stopGraceMs);
    if (m_reporting != nullptr && m_reporting->stop(m_stopGraceMs))
        asked = true;
    return asked;
}

bool ServerLauncher::stopPending() const
{
    return (m_watch != nullptr && m_watch->stopping()) || !m_endedStopping.isEmpty() ||
           (m_reporting != nullptr && m_reporting->stopping());
}

void ServerLauncher::watchEnded(Watch* watch, quint32 exitCode)
{
    // Ready before the report, so that its handler may start a server again.
    if (watch == m_watch)
        m_watch = nullptr;
    Watch* const outer = std::exchange(m_reporting, watch);
    // Can run other handlers, local event loops included, before it returns.
    emit OnTerminate(exitCode);
    m_reporting = outer;
    if (watch->stopping()) {
        m_endedStopping.append(watch);
        return;
    }
    // The watch is inside its own notification here, hence deleted later.
    watch->reap();
    watch->deleteLater();
}

void ServerLauncher::stopFinished(Watch* watch)
{
    // One whose report is still running is collected when the report returns. Called from the watch's
    // own timer, hence deleted later.
    if (!m_endedStopping.removeOne(watch))
        return;
    watch->reap();
    watch->deleteLater();
}
