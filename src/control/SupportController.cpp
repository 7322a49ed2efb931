#include "SupportController.h"

#include "ActivityLog.h"
#include "ConnectArgument.h"
#include "ConnectionIdRules.h"
#include "Dialogs.h"
#include "DurationText.h"
#include "helpdesk/FormPostClient.h"
#include "helpdesk/HelpdeskEndpoints.h"
#include "helpdesk/ScannedFetchClient.h"
#include "identity/WorkstationIdentity.h"
#include "IntervalTimer.h"
#include "launcher/ServerLauncher.h"
#include "LocalExchangeWait.h"
#include "Presentation.h"
#include "ProgressRange.h"
#include "ReentryGuard.h"

#include <QThread>

#include <algorithm>

namespace MC = MessageCatalogue;

namespace {

const QString TimeSeparator = QStringLiteral(": ");
const QString RefusalAnswer = QStringLiteral("disconnected");
constexpr int AnswerWaitMs = 200;
constexpr int PulseStepMs = 10;

} // namespace

Sleeper threadSleeper()
{
    return [](int ms) {
        QThread::msleep(static_cast<unsigned long>(ms));
    };
}

SupportController::SupportController(const ConnectionSettings& settings, Parts parts, Clock clock,
                                     Sleeper sleeper, QObject* parent)
    : QObject(parent), m_settings(settings), m_parts(parts), m_clock(std::move(clock)),
      m_sleep(std::move(sleeper))
{
    m_sessionEndBound.setSingleShot(true);
    connect(&m_sessionEndBound, &QTimer::timeout, this, [this] { finishSessionEnd(); });
}

void SupportController::btnSpustitClick()
{
    if (!m_supportOn)
        switchOn();
    else
        switchOff();
}

void SupportController::switchOn()
{
    Presentation& window = m_parts.window;
    window.setServerText(m_settings.site.setting());
    // Runs a local event loop until the user answers.
    if (!m_parts.dialogs.askYesNo(MC::ConsentCaption, MC::ConsentText))
        return;
    // Only a click switches support on, and clicks wait while the question is open; this keeps a
    // second request from ever starting over a running one all the same.
    if (m_supportOn)
        return;

    window.startAnimation();
    m_startTime = m_clock();
    m_parts.durationClock.setEnabled(true);
    m_parts.log.append(MC::LogRequestSending);
    window.setStatusText(MC::StatusContacting);
    window.setButtonCaption(MC::CaptionSwitchOff);
    m_supportOn = true;
    window.setSupportFlag(1);
    const quint64 request = ++m_requestGeneration;

    const FormFields fields = addRequestFields();
    window.setLamp(true);
    m_adding = true;
    const PostResult reply = post(HelpdeskEndpoints::addPost(m_settings.site, m_settings.webPrefix, fields));
    m_adding = false;

    if (m_sessionEnding) {
        // The session ended while the request was on its way: its ID, and no other, is withdrawn.
        if (reply.ok && isConnectionId(reply.body) && !m_sessionEndDeadline.hasExpired())
            m_parts.posts.PostFormBlocking(
                HelpdeskEndpoints::withdrawalPost(m_settings.site, m_settings.webPrefix, reply.body),
                static_cast<int>(std::max<qint64>(1, m_sessionEndDeadline.remainingTime())));
        finishSessionEnd();
        return;
    }
    if (request != m_requestGeneration) {
        // Support was switched off while the request was on its way: the server must not keep an ID
        // nobody will poll or withdraw.
        if (reply.ok && isConnectionId(reply.body)) {
            m_parts.log.append(MC::LogIdAssigned + visibleConnectionId(reply.body));
            showConnectionId(reply.body);
            window.setLamp(true);
            withdraw(reply.body);
        }
        window.setLamp(false);
        return;
    }
    if (!reply.ok) {
        switchOff();
    } else if (!isConnectionId(reply.body)) {
        m_parts.log.append(MC::LogConnectFailed);
        switchOff();
    } else {
        acceptRequestId(reply.body);
    }
    window.setLamp(false);
}

FormFields SupportController::addRequestFields()
{
    WorkstationIdentity& identity = m_parts.identity;
    if (!identity.LocalAddressLookup())
        m_parts.log.append(MC::LogIpError + identity.lookupErrorText() + QStringLiteral(")"));
    return {
        {QStringLiteral("ip"), identity.addressText()},
        {QStringLiteral("jmeno"), identity.registeredOwner()},
        {QStringLiteral("firma"), identity.registeredOrganization()},
        {QStringLiteral("jazyk"), MC::LanguageCode},
        {QStringLiteral("verze"), m_settings.productVersion},
        {QStringLiteral("organizace"), m_settings.organisation},
        {QStringLiteral("licence"), m_settings.licence},
        {QStringLiteral("system"), identity.OsDescription()},
        {QStringLiteral("poznamka"), QString()},
    };
}

PostResult SupportController::post(const FormPost& request)
{
    // Runs a local event loop for the exchange, and another while the box is open.
    const PostResult result = m_parts.posts.PostForm(request, LocalExchangeWait());
    // The log keeps why, also when no box tells it (an answer that broke off or led elsewhere).
    if (!result.failure.isEmpty())
        m_parts.log.append(MC::LogExchangeFailed + result.failure);
    if (result.sendTimedOutAfter > 0)
        m_parts.dialogs.showError(MC::SendErrorCaption, MC::SendTimedOut.arg(result.sendTimedOutAfter));
    else if (!result.sendError.isEmpty())
        m_parts.dialogs.showError(MC::SendErrorCaption, result.sendError);
    return result;
}

void SupportController::showConnectionId(const QString& id)
{
    m_connectionId = id;
    m_parts.window.setConnectionId(visibleConnectionId(id));
}

void SupportController::acceptRequestId(const QString& id)
{
    Presentation& window = m_parts.window;
    m_parts.log.append(MC::LogIdAssigned + visibleConnectionId(id));
    showConnectionId(id);
    m_parts.log.append(MC::LogRequestSent);
    window.setStatusText(MC::StatusWaiting);
    m_parts.log.append(MC::LogWaiting);
    m_parts.answerPoll.setEnabled(true);
}

void SupportController::withdraw(const QString& id)
{
    // The result is not looked at: a failed send has shown its box, and there is nothing more the
    // user could do about it here.
    post(HelpdeskEndpoints::withdrawalPost(m_settings.site, m_settings.webPrefix, id));
}

void SupportController::switchOff()
{
    if (!m_supportOn)
        return;
    const ReentryGuard switching(m_switchingOff);
    if (!switching.entered())
        return;
    ++m_requestGeneration;

    Presentation& window = m_parts.window;
    window.setLamp(true);
    m_parts.answerPoll.setEnabled(false);
    stopRemoteControlIfWanted();
    withdraw(m_connectionId);
    window.setButtonCaption(MC::CaptionSwitchOn);
    m_supportOn = false;
    window.setSupportFlag(0);
    m_parts.durationClock.setEnabled(false);
    window.setStatusText(MC::StatusEnded);
    m_parts.log.append(MC::LogSupportOff);
    window.setLamp(false);
    window.stopAnimation();
    window.requestAttention();
}

bool SupportController::FormCloseQuery()
{
    if (!m_supportOn)
        return true;
    // Runs a local event loop until the user answers.
    // Closing ends the remote-control server too where switching off does; the warning says which.
    const QString& warning = m_settings.stopServer ? MC::CloseTextEndingServer : MC::CloseText;
    if (!m_parts.dialogs.askYesNo(MC::CloseCaption, warning))
        return false;
    // Support may have ended while the question was open; then there is nothing left to switch off.
    switchOff();
    return true;
}

SupportController::SessionEnd SupportController::endSession(bool mayWait)
{
    m_parts.answerPoll.setEnabled(false);
    m_parts.durationClock.setEnabled(false);
    if (!m_supportOn)
        return SessionEnd::Done;
    // Whatever waits beneath this (a poll, a question) finds its request gone when it resumes.
    ++m_requestGeneration;
    m_supportOn = false;
    stopRemoteControlIfWanted();
    if (m_adding) {
        m_parts.log.append(MC::LogSupportOff);
        // The ID shown is an earlier request's (or none yet), perhaps another workstation's by now.
        if (!mayWait)
            return SessionEnd::Done;
        m_sessionEnding = true;
        m_sessionEndDeadline.setRemainingTime(SessionEndWithdrawalMs);
        m_sessionEndBound.start(SessionEndWithdrawalMs);
        return SessionEnd::Waiting;
    }
    m_parts.posts.PostFormBlocking(
        HelpdeskEndpoints::withdrawalPost(m_settings.site, m_settings.webPrefix, m_connectionId),
        SessionEndWithdrawalMs);
    m_parts.log.append(MC::LogSupportOff);
    return SessionEnd::Done;
}

void SupportController::finishSessionEnd()
{
    if (!m_sessionEnding)
        return;
    m_sessionEnding = false;
    m_sessionEndBound.stop();
    emit sessionEnded();
}

void SupportController::ConnectServerTerminate(quint32 /*exitCode*/)
{
    if (m_supportOn)
        switchOff();
}

void SupportController::PocitadloTimer()
{
    m_parts.window.setDurationText(durationText(m_startTime.msecsTo(m_clock())));
}

void SupportController::Pocitadlo2Timer()
{
    if (!m_supportOn) {
        m_parts.answerPoll.setEnabled(false);
        return;
    }
    // A tick that falls due inside our own fetch would fetch the same answer and act on it twice.
    const ReentryGuard polling(m_polling);
    if (!polling.entered())
        return;
    const quint64 request = m_requestGeneration;

    Presentation& window = m_parts.window;
    window.setLamp(true);
    // Runs a local event loop until the answer arrives; the user's switch-off goes through at once and
    // ends the wait.
    const QString answer = m_parts.answerFetch
                               .FetchScanned(HelpdeskEndpoints::confirmationFetch(
                                                 m_settings.site, m_settings.webPrefix, m_connectionId),
                                             LocalExchangeWait(m_parts.switchOffGate))
                               .text;
    m_sleep(AnswerWaitMs);
    window.setLamp(false);

    if (answer.isEmpty())
        return;
    // The request this answer belongs to ended while we were asking.
    if (request != m_requestGeneration || !m_supportOn)
        return;
    m_parts.answerPoll.setEnabled(false);
    if (answer == RefusalAnswer) {
        window.setLamp(false);
        m_parts.log.append(TimeSeparator + MC::LogRefused);
        window.setStatusText(MC::StatusRefused);
        switchOff();
        return;
    }
    if (!isSafeOperatorAnswer(answer)) {
        m_parts.log.append(TimeSeparator + MC::LogAnswerUnusable);
        switchOff();
        return;
    }
    startRemoteControl(answer);
}

void SupportController::startRemoteControl(const QString& operatorAnswer)
{
    Presentation& window = m_parts.window;
    window.requestAttention();
    window.setLamp(true);
    m_parts.log.append(TimeSeparator + MC::LogParamsObtained);
    window.setStatusText(MC::StatusParamsObtained);
    window.setStatusText(MC::StatusClientContacting);
    pulseProgress();
    if (!m_parts.remoteControl.StartServer(connectArgument(operatorAnswer)).ok) {
        m_parts.log.append(TimeSeparator + MC::LogLaunchFailed);
        switchOff();
    }
}

void SupportController::stopRemoteControlIfWanted()
{
    if (m_settings.stopServer && m_parts.remoteControl.StopServer())
        m_parts.log.append(MC::LogServerStopping);
}

void SupportController::pulseProgress()
{
    Presentation& window = m_parts.window;
    window.setProgress(0);
    for (int step = 0; step < ProgressRange::StepsPerSweep; ++step) {
        window.stepProgress();
        m_sleep(PulseStepMs);
    }
    window.setProgress(0);
}
