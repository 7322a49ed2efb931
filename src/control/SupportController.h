#pragma once

#include "Clock.h"
#include "ConnectionSettings.h"
#include "helpdesk/FormField.h"
#include "MainWindowHandlers.h"
#include "MessageCatalogue.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>

#include <functional>

// Glossary: the roles below and the names the helpdesk's own documents give them.
//   add post            WebPost           request_add.php, files the request and returns its ID
//   withdrawal post     ZrusitPozadavek   request_delete_id.php, withdraws an ID
//   answer fetch        GetConfirmation   request_confirm.php, the operator's answer for an ID
//   count fetch         Operators         active_ops.php, the number of active operators
//   duration clock      Pocitadlo         ticks the "Trvání" display while support is on
//   answer poll         Pocitadlo2        asks for the operator's answer while a request waits
//   count timer         timerOps          refreshes the operator count
//   remote control      ConnectServer     starts and watches the remote-control server
//   identity            PCInfo            the workstation's address, owner and system
//   support on          btnSpustit.Tag    1 while support is switched on

class ActivityLog;
class Dialogs;
class ExchangeInputGate;
class FormPostClient;
class IntervalTimer;
class Presentation;
class ScannedFetchClient;
class ServerLauncher;
class WorkstationIdentity;
struct FormPost;
struct PostResult;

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
        Presentation& window;
        Dialogs& dialogs;
        ActivityLog& log;
        FormPostClient& posts;           // the add post and the withdrawal post
        ScannedFetchClient& answerFetch; // GetConfirmation
        WorkstationIdentity& identity;   // PCInfo
        ServerLauncher& remoteControl;   // ConnectServer
        IntervalTimer& durationClock;    // Pocitadlo
        IntervalTimer& answerPoll;       // Pocitadlo2
        // Lets the user\'s switch-off through while the answer poll waits; null: all input waits.
        ExchangeInputGate* switchOffGate = nullptr;
    };

    SupportController(const ConnectionSettings& settings, Parts parts, Clock clock = systemClock(),
                      Sleeper sleeper = threadSleeper(), QObject* parent = nullptr);

    // Each handler may run a local event loop (an exchange or a question): other handlers, this one
    // included, can run before it returns.
    void btnSpustitClick() override;
    bool FormCloseQuery() override;
    void PocitadloTimer();                         // duration clock tick
    void Pocitadlo2Timer();                        // answer poll tick
    void ConnectServerTerminate(quint32 exitCode); // the remote-control server ended

    // How long the withdrawal at the session's end may take: a session manager waits a few seconds.
    static constexpr int SessionEndWithdrawalMs = 2500;
    enum class SessionEnd
    {
        Done,    // the program may end now
        Waiting, // sessionEnded follows within SessionEndWithdrawalMs
    };
    // The user's session ends (logout, shutdown, a request to end the program): nothing is asked or
    // shown, the request is withdrawn within SessionEndWithdrawalMs, and the remote-control server is
    // treated as a confirmed close treats it. Support stays off afterwards. With the add request still
    // on its way, the ID it brings is the one withdrawn: when mayWait, the request is waited for (from
    // the event loop, within the same bound) and Waiting returned; otherwise nothing is withdrawn.
    // Runs no other handler before it returns.
    SessionEnd endSession(bool mayWait);

signals:
    // A session's end that waited for the add request is over: withdrawn, or out of time.
    void sessionEnded();

private:
    void switchOn();
    // The one way support is switched off; does nothing when it is off or already being switched off.
    void switchOff();
    FormFields addRequestFields();
    // Posts and shows the send-error box when the post could not be sent; runs local event loops.
    PostResult post(const FormPost& request);
    void withdraw(const QString& id);
    void acceptRequestId(const QString& id);
    void showConnectionId(const QString& id);
    void startRemoteControl(const QString& operatorAnswer);
    void stopRemoteControlIfWanted();
    void finishSessionEnd();
    void pulseProgress();

    ConnectionSettings m_settings;
    Parts m_parts;
    Clock m_clock;
    Sleeper m_sleep;
    QDateTime m_startTime;
    bool m_supportOn = false; // what btnSpustit's tag shows
    // The ID the window shows (labelIDSpojeni): the last one assigned, kept after switching off, and
    // what a switch-off withdraws, as the helpdesk has always seen it. Held as it came; the window
    // shows its control characters as codes.
    QString m_connectionId = MessageCatalogue::IdUnassigned;
    // Changes at every switch-on and switch-off, so a handler that waited in an exchange can tell
    // whether the request it worked for is still the current one.
    quint64 m_requestGeneration = 0;
    bool m_switchingOff = false;
    bool m_polling = false;
    bool m_adding = false; // the add request is on its way: the ID it brings is not known yet
    // A session's end that waits for the add request's ID, and its bound.
    bool m_sessionEnding = false;
    QDeadlineTimer m_sessionEndDeadline;
    QTimer m_sessionEndBound;
};
