#pragma once

#include "Clock.h"
#include "ConnectionSettings.h"
#include "MainWindowHandlers.h"

#include <QDateTime>
#include <QObject>

#include <functional>

class ActivityLog;
class Dialogs;
class FormPostClient;
class IntervalTimer;
class Presentation;
class ScannedFetchClient;
class ServerLauncher;
class WorkstationIdentity;

// Blocks the UI thread for the given milliseconds; tests may replace it.
using Sleeper = std::function<void(int ms)>;
Sleeper threadSleeper();

// The support cycle: switching support on and off, the duration clock, waiting for the operator
// and starting the remote-control server. Every handler runs on the UI thread, and exchanges and
// message boxes let other handlers run inside them; the guards below keep each rule whatever the
// interleaving.
class SupportController : public QObject, public MainWindowHandlers
{
    Q_OBJECT
public:
    struct Parts
    {
        Presentation& presentation;
        Dialogs& dialogs;
        ActivityLog& log;
        FormPostClient& WebPost;
        FormPostClient& ZrusitPozadavek;
        ScannedFetchClient& GetConfirmation;
        WorkstationIdentity& PCInfo;
        ServerLauncher& ConnectServer;
        IntervalTimer& Pocitadlo;
        IntervalTimer& Pocitadlo2;
    };

    SupportController(const ConnectionSettings& settings, Parts parts, Clock clock = systemClock(),
                      Sleeper sleeper = threadSleeper(), QObject* parent = nullptr);

    void btnSpustitClick() override;
    bool FormCloseQuery() override;
    void PocitadloTimer();
    void Pocitadlo2Timer();
    void ConnectServerTerminate(quint32 exitCode);

private:
    void switchOn();
    // The one way support is switched off; does nothing when it is off or already being switched off.
    void switchOff();
    bool supportOn() const;
    void fillAddRequest();
    void withdraw(const QString& id);
    void acceptRequestId(const QString& id);
    void startRemoteControl(const QString& operatorAnswer);
    void pulseProgress();

    ConnectionSettings m_settings;
    Parts m_parts;
    Clock m_clock;
    Sleeper m_sleep;
    QDateTime m_startTime;
    // Changes at every switch-on and switch-off, so a handler that waited in an exchange can tell
    // whether the request it worked for is still the current one.
    quint64 m_requestGeneration = 0;
    bool m_switchingOff = false;
    bool m_polling = false;
};
