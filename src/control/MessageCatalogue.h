#pragma once

#include "helpdesk/HelpdeskTexts.h"
#include "identity/IdentityTexts.h"

#include <QString>
#include <QStringList>

// Every fixed text the program shows or logs, exactly as the helpdesk and users know it (the texts
// themselves are in MessageCatalogue.cpp): the windows take theirs from here too.
// "\n\r" (line feed, then carriage return) in the two questions is deliberate: it is what the texts
// have always carried, and the message box shows each pair as one line break.
namespace MessageCatalogue {

extern const QString LogReady;
extern const QString LogRequestSending;
extern const QString LogIpError;
extern const QString LogIdAssigned;
extern const QString LogConnectFailed;
extern const QString LogRequestSent;
extern const QString LogWaiting;
extern const QString LogCancelFailed;
extern const QString LogSupportOff;
extern const QString LogServerStopping;
extern const QString LogParamsObtained;
extern const QString LogRefused;
extern const QString LogLaunchFailed;
extern const QString LogAnswerUnusable;
// %1 is a settings file's path, %2 the most bytes read of one (SettingsFileLimit).
extern const QString LogFileTooLarge;
extern const QString LogFileNotRegular;
// The file CA_FILE names is missing, a folder or not readable; its path follows.
extern const QString LogCaFileUnreadable;
// CA_FILE or PIN_SHA256 (%1: the keys set) beside a SERVER without https://; they would act only on a
// redirect to https on the same host.
extern const QString LogTlsSettingsUnused;
extern const QString StatusReady;
extern const QString StatusContacting;
extern const QString StatusWaiting;
extern const QString StatusParamsObtained;
extern const QString StatusClientContacting;
extern const QString StatusRefused;
extern const QString StatusEnded;
extern const QString CaptionSwitchOff;
extern const QString CaptionSwitchOn;
extern const QString ConsentCaption;
extern const QString ConsentText;
extern const QString CloseCaption;
extern const QString CloseText;
// The same question where switching off also ends the remote-control server (STOP_SERVER=1).
extern const QString CloseTextEndingServer;
extern const QString SendErrorCaption;
extern const QString LanguageCode;
extern const QString InitialCaption;

// Design values of the window's displays; the logic writes them back in places (the "?" count).
extern const QString IdUnassigned;
extern const QString ServerUnknown;
extern const QString CountUnknown;
extern const QString DurationZero;

// The fixed texts of the main window (formMain) and the information window (formNapoveda).
extern const QString WindowTitle;
extern const QString MainHeading;          // labelPopis
extern const QString MainDescription;      // labelPodporaPopis
extern const QString MoreInformation;      // labelViceInformaci
extern const QString StatusLabel;          // labelStavL
extern const QString DurationLabel;        // labelTrvaniL
extern const QString IdLabel;              // labelIDl
extern const QString ServerLabel;          // labelServer
extern const QString OperatorsLabel;       // labelPocetOps
extern const QString InformationPurpose;   // labelPodporaPopis
extern const QString InformationConsent;   // labelPodporaPopis2
extern const QString InformationNoService; // labelPodporaPopis3
extern const QString InformationPorts;     // labelPodporaPopis4
extern const QString CloseButton;          // btnZavrit

// What a screen reader says about the windows beyond their visible texts. Names say what a control
// is, descriptions what it tells or does.

extern const QString PanelTopName;
extern const QString PanelMainName;
extern const QString PanelBottomName;

extern const QString LogoName;
extern const QString LogoDescription;
extern const QString AnimationName;
extern const QString AnimationDescription;
extern const QString LinkDescription;

// The lamp is lit while an exchange with the helpdesk server is under way.
extern const QString LampOnName;
extern const QString LampOffName;
extern const QString LampOnDescription;
extern const QString LampOffDescription;

extern const QString LogName;
extern const QString LogDescription;
extern const QString ProgressName;
// The empty status strip is the window's status region for assistive technology: its name repeats
// the status line and its description the ID and the operator count.
inline QString statusRegionName(const QString& status)
{
    return QStringLiteral("Stav: %1").arg(status);
}
inline QString statusRegionDescription(const QString& connectionId, const QString& operators)
{
    return QStringLiteral("ID spojení: %1, počet aktivních operátorů: %2").arg(connectionId, operators);
}

// Every text above, for checks that must cover the whole catalogue.
inline QStringList allTexts()
{
    return {LogReady,
            LogRequestSending,
            LogIpError,
            LogIdAssigned,
            LogConnectFailed,
            LogRequestSent,
            LogWaiting,
            LogCancelFailed,
            LogSupportOff,
            LogServerStopping,
            LogParamsObtained,
            LogRefused,
            LogLaunchFailed,
            LogAnswerUnusable,
            LogFileTooLarge,
            LogFileNotRegular,
            LogCaFileUnreadable,
            LogTlsSettingsUnused,
            StatusReady,
            StatusContacting,
            StatusWaiting,
            StatusParamsObtained,
            StatusClientContacting,
            StatusRefused,
            StatusEnded,
            CaptionSwitchOff,
            CaptionSwitchOn,
            ConsentCaption,
            ConsentText,
            CloseCaption,
            CloseText,
            CloseTextEndingServer,
            SendErrorCaption,
            SendTimedOut,
            WinsockDown,
            LanguageCode,
            InitialCaption,
            IdUnassigned,
            ServerUnknown,
            CountUnknown,
            DurationZero,
            WindowTitle,
            MainHeading,
            MainDescription,
            MoreInformation,
            StatusLabel,
            DurationLabel,
            IdLabel,
            ServerLabel,
            OperatorsLabel,
            InformationPurpose,
            InformationConsent,
            InformationNoService,
            InformationPorts,
            CloseButton,
            ServerBadScheme,
            ServerHasPath,
            ServerHasUser,
            ServerBadHost,
            ServerBadPort,
            LogCaFileEmpty,
            LogPinInvalid,
            TlsExpired,
            TlsNotYetValid,
            TlsWrongName,
            TlsUntrusted,
            TlsPinMismatch,
            TlsNotSpoken,
            TlsUnverified,
            TlsInsecureRedirect,
            ExchangeHostNotFound,
            ExchangeRefused,
            ExchangeClosedEarly,
            ExchangeNetworkFailed,
            ExchangeProxyNotFound,
            ExchangeProxyRefused,
            ExchangeProxyAuthentication,
            ExchangeProxyFailed,
            ExchangeNotHttp,
            ExchangeRequestRefused,
            ExchangeHeadTooLarge,
            ExchangeBodyMalformed,
            ExchangeBodyTooLarge,
            ExchangeCut,
            ExchangeBodyTimedOut,
            ExchangePacked,
            ExchangeRedirectElsewhere,
            ExchangeRedirectLoop,
            ExchangeRedirectUnfollowed,
            LogExchangeFailed};
}

} // namespace MessageCatalogue
