#pragma once

#include "ActivityLog.h"
#include "Clock.h"
#include "ConnectionSettings.h"
#include "IntervalTimer.h"
#include "OperatorCount.h"
#include "SupportController.h"
#include "helpdesk/FormPostClient.h"
#include "helpdesk/ScannedFetchClient.h"
#include "identity/IdentitySystem.h"
#include "identity/WorkstationIdentity.h"
#include "launcher/ServerLauncher.h"

#include <QLocale>
#include <QNetworkAccessManager>

#include <memory>

class Dialogs;
class Presentation;

// What tests replace; the program keeps every default.
struct SupportOptions
{
    QString launcherDirectory;                 // empty: beside our executable
    std::unique_ptr<IdentitySystem> identity;  // null: this machine
    Clock clock = systemClock();
    Sleeper sleeper = threadSleeper();
    QLocale locale = QLocale::system();
};

// Everything the main window carries besides its controls: the four helpdesk clients, the
// launcher, the workstation identity, the three timers and the logic that runs on them.
class SupportComponents
{
public:
    using Options = SupportOptions;

    SupportComponents(const ConnectionSettings& settings, Presentation& presentation, Dialogs& dialogs,
                      Options options = {});

    // The rest of the window's creation: the start-up log lines and the first operator count, both
    // before the window is first shown; then the count's timer runs.
    void FormCreate();

    SupportController& controller() { return m_controller; }
    ServerLauncher& ConnectServer() { return m_connectServer; }
    IntervalTimer& Pocitadlo() { return m_pocitadlo; }
    IntervalTimer& Pocitadlo2() { return m_pocitadlo2; }
    IntervalTimer& timerOps() { return m_timerOps; }

private:
    ConnectionSettings m_settings;
    Presentation& m_presentation;
    std::unique_ptr<QNetworkAccessManager> m_network;
    FormPostClient m_webPost;
    FormPostClient m_zrusitPozadavek;
    ScannedFetchClient m_getConfirmation;
    ScannedFetchClient m_operators;
    WorkstationIdentity m_pcInfo;
    ServerLauncher m_connectServer;
    IntervalTimer m_pocitadlo;
    IntervalTimer m_pocitadlo2;
    IntervalTimer m_timerOps;
    ActivityLog m_log;
    OperatorCount m_operatorCount;
    SupportController m_controller;
};
