#include "launcher/ServerLauncherWatch.h"

#include <QDeadlineTimer>

namespace {

// How long a launcher going away waits, after the grace time, for what it killed to be gone.
constexpr int KillSettleMs = 1000;

} // namespace

ServerLauncher::Watch::Watch(ServerLauncher* launcher, std::unique_ptr<ServerProcess> process)
    // A child of its launcher: a watch whose deletion is still pending goes with the launcher, before the
    // starter and its reaper, which the watch's process tree refers to.
    : QObject(launcher), m_launcher(launcher), m_process(std::move(process))
{
    connect(m_process.get(), &ServerProcess::ended, this,
            [this](quint32 exitCode) { programEnded(exitCode); });
    connect(m_process.get(), &ServerProcess::descendantsMayBeGone, this, [this] { finishIfDone(); });
    m_grace.setSingleShot(true);
    // A coarse timer may fire up to 5 % early: the grace time is a promise to the server.
    m_grace.setTimerType(Qt::PreciseTimer);
    connect(&m_grace, &QTimer::timeout, this, [this] { graceOver(); });
}

ServerLauncher::Watch::~Watch() = default;

void ServerLauncher::Watch::programEnded(quint32 exitCode)
{
    m_ended = true;
    m_launcher->watchEnded(this, exitCode);
    if (!stopping())
        return;
    // Its children have just been re-parented to us; they belong to the stop.
    m_process->lookForDescendants(ServerProcess::Look::BesideEventLoop);
    finishIfDone();
}

void ServerLauncher::Watch::reap()
{
    if (m_reaped)
        return;
    m_reaped = true;
    m_grace.stop();
    m_process->collect();
}

bool ServerLauncher::Watch::stop(int graceMs)
{
    if (!m_process->contained() || m_reaped || m_stopAsked)
        return false;
    if (m_ended) {
        m_process->lookForDescendants(ServerProcess::Look::AtOnce);
        if (!m_process->anyDescendantLeft())
            return false;
    }
    m_stopAsked = true;
    m_process->askToEnd();
    m_grace.start(graceMs);
    return true;
}

void ServerLauncher::Watch::graceOver()
{
    if (m_reaped || !stopping())
        return;
    m_process->kill();
    finishIfDone();
}

void ServerLauncher::Watch::finishIfDone()
{
    if (!stopping() || !m_ended || m_process->anyDescendantLeft())
        return;
    m_grace.stop();
    m_stopDone = true;
    m_launcher->stopFinished(this);
}

void ServerLauncher::Watch::finishStopNow()
{
    if (!stopping())
        return;
    // What it started has the same time to end as it had.
    m_process->waitForEnd(QDeadlineTimer(m_grace.isActive() ? m_grace.remainingTime() : 0));
    m_grace.stop();
    if (!m_reaped) {
        m_process->kill();
        // What their ends bring to light is killed in turn.
        m_process->waitForEnd(QDeadlineTimer(KillSettleMs));
    }
    m_stopDone = true;
}
