#pragma once

#include "helpdesk/HelpdeskTexts.h"
#include "identity/IdentityTexts.h"

#include <QString>
#include <QStringList>

// Every fixed text the program shows or logs, exactly as the helpdesk and users know it: the windows
// take theirs from here too.
// "\n\r" (line feed, then carriage return) in the two questions is deliberate: it is what the texts
// have always carried, and the message box shows each pair as one line break.
namespace MessageCatalogue {

inline const QString LogReady = QStringLiteral(": Vzdálená podpora systému Kormid připravena...");
inline const QString LogRequestSending = QStringLiteral(": Zaslání požadavku o vzdálenou pomoc...");
inline const QString LogIpError = QStringLiteral(" Chyba při načítání IP adresy (");
inline const QString LogIdAssigned = QStringLiteral(": Přidělené ID: ");
inline const QString LogConnectFailed =
    QStringLiteral(": Nepodařilo se navázat spojení se vzdáleným počítačem...");
inline const QString LogRequestSent = QStringLiteral(": Požadavek odeslán...");
inline const QString LogWaiting = QStringLiteral(": Čekání na odpověď vzdáleného počítače...");
inline const QString LogCancelFailed = QStringLiteral(": Nepodařilo se korektně zrušit požadavek ...");
inline const QString LogSupportOff = QStringLiteral(": Vzdálená podpora byla vypnuta ...");
inline const QString LogServerStopping =
    QStringLiteral(": Program vzdáleného ovládání byl požádán o ukončení ...");
inline const QString LogParamsObtained = QStringLiteral("Parametry připojení byly získány");
inline const QString LogRefused = QStringLiteral("Spojení bylo odmítnuto vzdáleným počítačem!");
inline const QString LogLaunchFailed = QStringLiteral("Při navazování komunikace nastala chyba!");
inline const QString LogAnswerUnusable = QStringLiteral("Parametry připojení obsahují neplatné znaky!");
// %1 is a settings file's path, %2 the most bytes read of one (SettingsFileLimit).
inline const QString LogFileTooLarge = QStringLiteral(": Soubor %1 je větší než %2 bajtů, nebyl načten.");
inline const QString LogFileNotRegular = QStringLiteral(": Soubor %1 není běžný soubor, nebyl načten.");
// The file CA_FILE names is missing, a folder or not readable; its path follows.
inline const QString LogCaFileUnreadable = QStringLiteral(": Soubor CA_FILE nelze přečíst: ");
// CA_FILE or PIN_SHA256 (%1: the keys set) beside a SERVER without https://; they would act only on a
// redirect to https on the same host.
inline const QString LogTlsSettingsUnused = QStringLiteral(
    ": Nastavení %1 platí jen pro šifrované spojení (https://), SERVER je nastaven bez šifrování.");
inline const QString StatusReady = QStringLiteral("Připraven");
inline const QString StatusContacting = QStringLiteral("Pokus o kontaktování vzdáleného počítače...");
inline const QString StatusWaiting = QStringLiteral("Čekání na odpověď vzdáleného počítače...");
inline const QString StatusParamsObtained = QStringLiteral("Parametry připojení získány...");
inline const QString StatusClientContacting = QStringLiteral("Kontaktuje se vzdálený klient...");
inline const QString StatusRefused = QStringLiteral("Spojení bylo odmítnuto...");
inline const QString StatusEnded = QStringLiteral("Pokus o navázání spojení ukončen...");
inline const QString CaptionSwitchOff = QStringLiteral("Vypnout podporu");
inline const QString CaptionSwitchOn = QStringLiteral("Zapnout podporu");
inline const QString ConsentCaption = QStringLiteral("Zapnutí vzdálené podpory");
inline const QString ConsentText = QStringLiteral(
    "V případě, že se rozhodnete pokračovat, budou z vašeho počítače odeslány informace, které poslouží "
    "\n\rvzdálené straně k vaší identifikaci a k získání základních parametrů systému.\n\r\n\rKonkrétně se "
    "jedná o tyto údaje:\n\rIP adresa, jméno, společnost, jazyk, verze Kormid a verze operačního "
    "systému.\n\r\n\rKromě toho vzdálená podpora dočasně zpřístupní vaší pracovní plochu a souborový "
    "systém.\n\r\n\rPřejete si pokračovat a ZAPNOUT vzdálenou podporu?");
inline const QString CloseCaption = QStringLiteral("Ukončení programu");
inline const QString CloseText = QStringLiteral(
    "Vzdálená podpora je momentálně ZAPNUTA. Přejete si ji vypnout a program ukončit?\n\r\n\rUPOZORNĚNÍ: "
    "Ukončení aplikace nebude mít vliv na případnou, již započatou, komunikaci!");
// The same question where switching off also ends the remote-control server (STOP_SERVER=1).
inline const QString CloseTextEndingServer = QStringLiteral(
    "Vzdálená podpora je momentálně ZAPNUTA. Přejete si ji vypnout a program ukončit?\n\r\n\rUPOZORNĚNÍ: "
    "Ukončením aplikace se ukončí i případná, již započatá, komunikace!");
inline const QString SendErrorCaption = QStringLiteral("Error");
inline const QString LanguageCode = QStringLiteral("cz");
inline const QString InitialCaption = QStringLiteral("&Zapnout podporu");

// Design values of the window's displays; the logic writes them back in places (the "?" count).
inline const QString IdUnassigned = QStringLiteral("nebylo dosud přiděleno");
inline const QString ServerUnknown = QStringLiteral("neznámý");
inline const QString CountUnknown = QStringLiteral("?");
inline const QString DurationZero = QStringLiteral("00:00:00");

// The fixed texts of the main window (formMain) and the information window (formNapoveda).
inline const QString WindowTitle = QStringLiteral("Vzdálená podpora uživatelů systému Kormid");
inline const QString MainHeading = QStringLiteral("Vzdálená podpora systému Kormid"); // labelPopis
inline const QString MainDescription = QStringLiteral(                                // labelPodporaPopis
    "Vzdálená podpora umožní pracovníkům technické podpory dočasný přístup k vaší pracovní ploše a "
    "souborovému systému.");
inline const QString MoreInformation = QStringLiteral("...více informací");      // labelViceInformaci
inline const QString StatusLabel = QStringLiteral("Stav:");                      // labelStavL
inline const QString DurationLabel = QStringLiteral("Trvání:");                  // labelTrvaniL
inline const QString IdLabel = QStringLiteral("ID spojení:");                    // labelIDl
inline const QString ServerLabel = QStringLiteral("Server:");                    // labelServer
inline const QString OperatorsLabel = QStringLiteral("Počet aktiv. operátorů:"); // labelPocetOps
inline const QString InformationPurpose = QStringLiteral(                        // labelPodporaPopis
    "Vzdálená podpora uživatelů systému Kormid, umožňuje pracovníkům technické podpory dočasný přístup k "
    "pracovní ploše a souborovému systému klientova počítače za účelem pomoci při řešení problémů.");
inline const QString InformationConsent = QStringLiteral( // labelPodporaPopis2
    "Každý takový přístup musí být vždy iniciován ze strany klienta. Nehrozí zde tedy riziko, že by "
    "kdokoliv mohl do počítače přistupovat bez klientova vědomí a přičinění. Komunikační nástroj je aktivní "
    "vždy pouze v požadovanou chvíli. ");
inline const QString InformationNoService =
    QStringLiteral("V systému trvale neběží žádná služba."); // labelPodporaPopis3
inline const QString InformationPorts = QStringLiteral(      // labelPodporaPopis4
    "Pro správný běh programu je nutné povolit odchozí spojení z vnitřní sítě na portech 5501 až 5509.");
inline const QString CloseButton = QStringLiteral("Zavřít"); // btnZavrit

// What a screen reader says about the windows beyond their visible texts. Names say what a control
// is, descriptions what it tells or does.

inline const QString PanelTopName = QStringLiteral("O vzdálené podpoře");
inline const QString PanelMainName = QStringLiteral("Stav podpory");
inline const QString PanelBottomName = QStringLiteral("Průběh");

inline const QString LogoName = QStringLiteral("Logo systému Kormid");
inline const QString LogoDescription = QStringLiteral("Obrázek s logem systému Kormid");
inline const QString AnimationName = QStringLiteral("Animace hledání");
inline const QString AnimationDescription =
    QStringLiteral("Lupa krouží nad obrazovkou, dokud je vzdálená podpora zapnutá");
inline const QString LinkDescription =
    QStringLiteral("Otevře okno s informacemi o vzdálené podpoře, také klávesou F1");

// The lamp is lit while an exchange with the helpdesk server is under way.
inline const QString LampOnName = QStringLiteral("Kontrolka spojení: spojení probíhá");
inline const QString LampOffName = QStringLiteral("Kontrolka spojení: nečinné");
inline const QString LampOnDescription =
    QStringLiteral("Zelená kontrolka: právě probíhá komunikace se serverem podpory");
inline const QString LampOffDescription =
    QStringLiteral("Červená kontrolka: se serverem podpory se právě nekomunikuje");

inline const QString LogName = QStringLiteral("Záznam událostí");
inline const QString LogDescription = QStringLiteral("Časově označené zprávy o průběhu podpory");
inline const QString ProgressName = QStringLiteral("Průběh připojování");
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
