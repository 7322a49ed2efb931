/*
 * Builds the parts of the support logic, wires their signals and starts the operator count. The
 * duration clock, the answer poll and the end of the remote-control server drive the controller,
 * while the count timer drives OperatorCount. No count is fetched until FormCreate runs.
 */
#include "SupportComponents.h"

#include "StartupLog.h"

// Members are built in the order the header declares them: the network and the starter come before
// the clients and the launcher that take them, and the controller comes last, so it is destroyed
// first, while the parts it refers to still exist.
SupportComponents::SupportComponents(const ConnectionSettings& settings, Presentation& window,
                                     Dialogs& dialogs, Options options)
    : m_settings(settings),
      m_network(makeHelpdeskNetwork(HelpdeskNetwork::DefaultStallTimeoutMs, settings.tls.policy,
                                    HelpdeskNetwork::DefaultOverallTimeoutMs, {{}, options.proxyFactory})),
      m_serverStarter(ServerStarter::create()), m_posts(*m_network), m_answerFetch(*m_network),
      m_countFetch(*m_network), m_identity(std::move(options.identity)),
      m_remoteControl(*m_serverStarter, options.launcherDirectory,
                      settings.stopServer ? ServerLauncher::Containment::Contained
                                          : ServerLauncher::Containment::Detached),
      m_durationClock(settings.connectInterval), m_answerPoll(settings.connectInterval),
      m_countTimer(settings.operatorsInterval), m_log(window, options.clock, options.locale),
      m_operatorCount(m_countFetch, window, settings.site, settings.webPrefix),
      m_controller(settings,
                   {window, dialogs, m_log, m_posts, m_answerFetch, m_identity, m_remoteControl,
                    m_durationClock, m_answerPoll, options.switchOffGate},
                   options.clock, options.sleeper)
{
    QObject::connect(&m_durationClock, &IntervalTimer::timeout, &m_controller,
                     &SupportController::PocitadloTimer);
    QObject::connect(&m_answerPoll, &IntervalTimer::timeout, &m_controller,
                     &SupportController::Pocitadlo2Timer);
    QObject::connect(&m_remoteControl, &ServerLauncher::OnTerminate, &m_controller,
                     &SupportController::ConnectServerTerminate);
    // OperatorCount is no QObject, so the controller serves as context: its destruction, which
    // precedes that of m_operatorCount, cuts this connection.
    QObject::connect(&m_countTimer, &IntervalTimer::timeout, &m_controller,
                     [this] { m_operatorCount.timerOpsTimer(); });
}

void SupportComponents::FormCreate()
{
    writeStartupLines(m_log, m_settings);
    writeSettingsProblems(m_log, m_settings);
    // Called directly so that the first count need not wait out operatorsInterval.
    m_operatorCount.timerOpsTimer();
    m_countTimer.setEnabled(true);
}
