#pragma once

#include "ActivityLog.h"
#include "Clock.h"
#include "ConnectionSettings.h"
#include "helpdesk/FormPostClient.h"
#include "helpdesk/HelpdeskNetwork.h"
#include "helpdesk/ScannedFetchClient.h"
#include "identity/IdentitySystem.h"
#include "identity/WorkstationIdentity.h"
#include "IntervalTimer.h"
#include "launcher/ServerLauncher.h"
#include "launcher/ServerStarter.h"
#include "OperatorCount.h"
#include "SupportController.h"

#include <QLocale>

#include <memory>

class Dialogs;
class ExchangeInputGate;
class Presentation;
class QNetworkProxyFactory;

// What tests replace; the program keeps every default.
struct SupportOptions
{
    QString launcherDirectory;                // empty: beside our executable
    std::unique_ptr<IdentitySystem> identity; // null: this machine
    Clock clock = systemClock();
    Sleeper sleeper = threadSleeper();
    QLocale locale = QLocale::system();
    ExchangeInputGate* switchOffGate = nullptr; // the window's; null: all input waits during exchanges
    std::shared_ptr<QNetworkProxyFactory> proxyFactory; // null: the system's configuration
};

// Everything the main window carries besides its controls: the helpdesk clients, the launcher, the
// workstation identity, the three timers and the logic that runs on them.
class SupportComponents
{
public:
    using Options = SupportOptions;

    SupportComponents(const ConnectionSettings& settings, Presentation& window, Dialogs& dialogs,
                      Options options = {});

    // The rest of the window's creation, once it is shown: the start-up log lines, then the first
    // operator count, which fills its label when the answer arrives; then the count's timer runs.
    void FormCreate();

    SupportController& controller() { return m_controller; }
    ServerLauncher& remoteControl() { return m_remoteControl; }
    IntervalTimer& durationClock() { return m_durationClock; }
    IntervalTimer& answerPoll() { return m_answerPoll; }
    IntervalTimer& countTimer() { return m_countTimer; }

private:
    ConnectionSettings m_settings;
    std::unique_ptr<HelpdeskNetwork> m_network;
    std::unique_ptr<ServerStarter> m_serverStarter;
    FormPostClient m_posts;           // WebPost and ZrusitPozadavek
    ScannedFetchClient m_answerFetch; // GetConfirmation
    ScannedFetchClient m_countFetch;  // Operators
    WorkstationIdentity m_identity;   // PCInfo
    ServerLauncher m_remoteControl;   // ConnectServer
    IntervalTimer m_durationClock;    // Pocitadlo
    IntervalTimer m_answerPoll;       // Pocitadlo2
    IntervalTimer m_countTimer;       // timerOps
    ActivityLog m_log;
    OperatorCount m_operatorCount;
    SupportController m_controller;
};
