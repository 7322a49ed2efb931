#include "SupportComponents.h"

#include "helpdesk/HelpdeskEndpoints.h"
#include "helpdesk/HelpdeskNetwork.h"
#include "StartupLog.h"

SupportComponents::SupportComponents(const ConnectionSettings& settings, Presentation& presentation,
                                     Dialogs& dialogs, Options options)
    : m_settings(settings), m_presentation(presentation), m_network(makeHelpdeskNetwork()),
      m_webPost(*m_network, dialogs), m_zrusitPozadavek(*m_network, dialogs), m_getConfirmation(*m_network),
      m_operators(*m_network), m_pcInfo(std::move(options.identity)),
      m_connectServer(options.launcherDirectory), m_pocitadlo(settings.connectInterval),
      m_pocitadlo2(settings.connectInterval), m_timerOps(settings.operatorsInterval),
      m_log(presentation, options.clock, options.locale),
      m_operatorCount(m_operators, presentation, settings.serverHost, settings.webPrefix),
      m_controller(settings,
                   {presentation, dialogs, m_log, m_webPost, m_zrusitPozadavek, m_getConfirmation, m_pcInfo,
                    m_connectServer, m_pocitadlo, m_pocitadlo2},
                   options.clock, options.sleeper)
{
    HelpdeskEndpoints::configureAddPost(m_webPost, settings.serverHost, settings.webPrefix);
    HelpdeskEndpoints::configureDeletePost(m_zrusitPozadavek, settings.serverHost, settings.webPrefix);
    HelpdeskEndpoints::configureConfirmationFetch(m_getConfirmation);
    HelpdeskEndpoints::configureOperatorsFetch(m_operators);

    QObject::connect(&m_pocitadlo, &IntervalTimer::timeout, &m_controller,
                     &SupportController::PocitadloTimer);
    QObject::connect(&m_pocitadlo2, &IntervalTimer::timeout, &m_controller,
                     &SupportController::Pocitadlo2Timer);
    QObject::connect(&m_connectServer, &ServerLauncher::OnTerminate, &m_controller,
                     &SupportController::ConnectServerTerminate);
    QObject::connect(&m_timerOps, &IntervalTimer::timeout, &m_controller,
                     [this] { m_operatorCount.timerOpsTimer(); });
}

void SupportComponents::FormCreate()
{
    writeStartupLines(m_log, m_settings);
    m_operatorCount.timerOpsTimer();
    m_timerOps.setEnabled(true);
}
