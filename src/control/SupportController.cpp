#include "SupportController.h"

#include "ActivityLog.h"
#include "ConnectArgument.h"
#include "Dialogs.h"
#include "DurationText.h"
#include "helpdesk/FormPostClient.h"
#include "helpdesk/HelpdeskEndpoints.h"
#include "helpdesk/ScannedFetchClient.h"
#include "identity/WorkstationIdentity.h"
#include "IntervalTimer.h"
#include "launcher/ServerLauncher.h"
#include "MessageCatalogue.h"
#include "Presentation.h"

#include <QScopedValueRollback>
#include <QThread>

namespace MC = MessageCatalogue;

namespace {

const QString TimeSeparator = QStringLiteral(": ");
const QString DoctypeMarker = QStringLiteral("<!DOCTYPE");
const QString RefusalAnswer = QStringLiteral("disconnected");
constexpr int AnswerWaitMs = 200;
constexpr int PulseSteps = 150;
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
{}

bool SupportController::supportOn() const
{
    return m_parts.presentation.supportFlag() > 0;
}

void SupportController::btnSpustitClick()
{
    if (m_parts.presentation.supportFlag() == 0)
        switchOn();
    else
        switchOff();
}

void SupportController::switchOn()
{
    Presentation& window = m_parts.presentation;
    window.setServerText(m_settings.serverHost);
    if (!m_parts.dialogs.askYesNo(MC::ConsentCaption, MC::ConsentText))
        return;
    // Only a click switches support on, and clicks wait while the question is open; this keeps a
    // second request from ever starting over a running one all the same.
    if (supportOn())
        return;

    window.startAnimation();
    m_startTime = m_clock();
    m_parts.Pocitadlo.setEnabled(true);
    m_parts.log.append(MC::LogRequestSending);
    window.setStatusText(MC::StatusContacting);
    window.setButtonCaption(MC::CaptionSwitchOff);
    window.setSupportFlag(1);
    const quint64 request = ++m_requestGeneration;

    fillAddRequest();
    window.setLamp(true);
    m_parts.WebPost.settings().Server = m_settings.serverHost;
    const PostResult reply = m_parts.WebPost.PostForm();

    if (request != m_requestGeneration) {
        // Support was switched off while the request was on its way: the server must not keep an ID
        // nobody will poll or withdraw.
        if (reply.ok && !reply.body.isEmpty() && !reply.body.contains(DoctypeMarker)) {
            m_parts.log.append(MC::LogIdAssigned + reply.body);
            window.setConnectionId(reply.body);
            window.setLamp(true);
            withdraw(reply.body);
        }
        window.setLamp(false);
        return;
    }
    if (!reply.ok) {
        switchOff();
    } else if (reply.body.isEmpty() || reply.body.contains(DoctypeMarker)) {
        m_parts.log.append(MC::LogConnectFailed);
        switchOff();
    } else {
        acceptRequestId(reply.body);
    }
    window.setLamp(false);
}

void SupportController::fillAddRequest()
{
    WorkstationIdentity& identity = m_parts.PCInfo;
    if (!identity.LocalAddressLookup())
        m_parts.log.append(MC::LogIpError + identity.lookupErrorText() + QStringLiteral(")"));
    m_parts.WebPost.settings().Items = {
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

void SupportController::acceptRequestId(const QString& id)
{
    Presentation& window = m_parts.presentation;
    m_parts.log.append(MC::LogIdAssigned + id);
    window.setConnectionId(id);
    m_parts.log.append(MC::LogRequestSent);
    window.setStatusText(MC::StatusWaiting);
    m_parts.log.append(MC::LogWaiting);
    m_parts.Pocitadlo2.setEnabled(true);
}

void SupportController::withdraw(const QString& id)
{
    FormPostClient& client = m_parts.ZrusitPozadavek;
    client.settings().Items = {{QStringLiteral("id"), id}};
    // The result is not looked at: a failed send has shown its own box, and there is nothing more
    // the user could do about it here.
    client.PostForm();
}

void SupportController::switchOff()
{
    if (!supportOn() || m_switchingOff)
        return;
    QScopedValueRollback switching(m_switchingOff, true);
    ++m_requestGeneration;

    Presentation& window = m_parts.presentation;
    window.setLamp(true);
    m_parts.Pocitadlo2.setEnabled(false);
    withdraw(window.connectionId());
    window.setButtonCaption(MC::CaptionSwitchOn);
    window.setSupportFlag(0);
    m_parts.Pocitadlo.setEnabled(false);
    window.setStatusText(MC::StatusEnded);
    m_parts.log.append(MC::LogSupportOff);
    window.setLamp(false);
    window.stopAnimation();
    window.requestAttention();
}

bool SupportController::FormCloseQuery()
{
    if (!supportOn())
        return true;
    if (!m_parts.dialogs.askYesNo(MC::CloseCaption, MC::CloseText))
        return false;
    // Support may have ended while the question was open; then there is nothing left to switch off.
    switchOff();
    return true;
}

void SupportController::ConnectServerTerminate(quint32 /*exitCode*/)
{
    if (supportOn())
        switchOff();
}

void SupportController::PocitadloTimer()
{
    m_parts.presentation.setDurationText(durationText(m_startTime.msecsTo(m_clock())));
}

void SupportController::Pocitadlo2Timer()
{
    if (!supportOn()) {
        m_parts.Pocitadlo2.setEnabled(false);
        return;
    }
    // A tick that falls due inside our own fetch would fetch the same answer and act on it twice.
    if (m_polling)
        return;
    QScopedValueRollback polling(m_polling, true);
    const quint64 request = m_requestGeneration;

    Presentation& window = m_parts.presentation;
    window.setLamp(true);
    ScannedFetchClient& fetch = m_parts.GetConfirmation;
    fetch.item().URL = HelpdeskEndpoints::confirmationUrl(m_settings.serverHost, m_settings.webPrefix,
                                                          window.connectionId());
    const QString answer = fetch.FetchScanned().text;
    m_sleep(AnswerWaitMs);
    window.setLamp(false);

    if (answer.isEmpty())
        return;
    // The request this answer belongs to ended while we were asking.
    if (request != m_requestGeneration || !supportOn())
        return;
    m_parts.Pocitadlo2.setEnabled(false);
    if (answer == RefusalAnswer) {
        window.setLamp(false);
        m_parts.log.append(TimeSeparator + MC::LogRefused);
        window.setStatusText(MC::StatusRefused);
        switchOff();
        return;
    }
    startRemoteControl(answer);
}

void SupportController::startRemoteControl(const QString& operatorAnswer)
{
    Presentation& window = m_parts.presentation;
    window.requestAttention();
    window.setLamp(true);
    m_parts.log.append(TimeSeparator + MC::LogParamsObtained);
    window.setStatusText(MC::StatusParamsObtained);
    m_parts.ConnectServer.setConnectArgument(connectArgument(operatorAnswer));
    window.setStatusText(MC::StatusClientContacting);
    pulseProgress();
    if (!m_parts.ConnectServer.StartServer().ok) {
        m_parts.log.append(TimeSeparator + MC::LogLaunchFailed);
        switchOff();
    }
}

void SupportController::pulseProgress()
{
    Presentation& window = m_parts.presentation;
    window.setProgress(0);
    for (int step = 0; step < PulseSteps; ++step) {
        window.stepProgress();
        m_sleep(PulseStepMs);
    }
    window.setProgress(0);
}
