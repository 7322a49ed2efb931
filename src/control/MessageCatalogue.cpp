// The texts are defined once, here: defined in the header, every file that includes it would carry and
// run its own start-up code for all of them.
#include "MessageCatalogue.h"

namespace MessageCatalogue {

// The extern declarations in the header give these constants external linkage; a const without one
// would be local to this file. They are set up at start-up, in no fixed order against other source
// files, so a static object elsewhere must not use them in its constructor.
const QString LogReady = QStringLiteral(": Vzdálená podpora systému Kormid připravena...");
const QString LogRequestSending = QStringLiteral(": Zaslání požadavku o vzdálenou pomoc...");
// Ends in an open bracket, so the message is complete only when a detail and the closing bracket
// follow.
const QString LogIpError = QStringLiteral(" Chyba při načítání IP adresy (");
// The trailing space separates the ID that is appended.
const QString LogIdAssigned = QStringLiteral(": Přidělené ID: ");
const QString LogConnectFailed = QStringLiteral(": Nepodařilo se navázat spojení se vzdáleným počítačem...");
const QString LogRequestSent = QStringLiteral(": Požadavek odeslán...");
const QString LogWaiting = QStringLiteral(": Čekání na odpověď vzdáleného počítače...");
const QString LogCancelFailed = QStringLiteral(": Nepodařilo se korektně zrušit požadavek ...");
const QString LogSupportOff = QStringLiteral(": Vzdálená podpora byla vypnuta ...");
// Says that the program was asked to end, not that it has ended.
const QString LogServerStopping = QStringLiteral(": Program vzdáleného ovládání byl požádán o ukončení ...");
// This text and the three after it have no leading colon, unlike most log texts above, so they do
// not read as the continuation of a prefix.
const QString LogParamsObtained = QStringLiteral("Parametry připojení byly získány");
const QString LogRefused = QStringLiteral("Spojení bylo odmítnuto vzdáleným počítačem!");
const QString LogLaunchFailed = QStringLiteral("Při navazování komunikace nastala chyba!");
const QString LogAnswerUnusable = QStringLiteral("Parametry připojení obsahují neplatné znaky!");
// Fill both places in one call, arg(path, limit) with two strings. With chained calls, a "%2"
// inside the path would be replaced by the limit.
const QString LogFileTooLarge = QStringLiteral(": Soubor %1 je větší než %2 bajtů, nebyl načten.");
const QString LogFileNotRegular = QStringLiteral(": Soubor %1 není běžný soubor, nebyl načten.");
// Has no place marker: the path goes after the trailing space.
const QString LogCaFileUnreadable = QStringLiteral(": Soubor CA_FILE nelze přečíst: ");
const QString LogTlsSettingsUnused = QStringLiteral(
    ": Nastavení %1 platí jen pro šifrované spojení (https://), SERVER je nastaven bez šifrování.");
const QString StatusReady = QStringLiteral("Připraven");
const QString StatusContacting = QStringLiteral("Pokus o kontaktování vzdáleného počítače...");
// The same words as LogWaiting without its leading colon; reword the two together.
const QString StatusWaiting = QStringLiteral("Čekání na odpověď vzdáleného počítače...");
const QString StatusParamsObtained = QStringLiteral("Parametry připojení získány...");
const QString StatusClientContacting = QStringLiteral("Kontaktuje se vzdálený klient...");
const QString StatusRefused = QStringLiteral("Spojení bylo odmítnuto...");
const QString StatusEnded = QStringLiteral("Pokus o navázání spojení ukončen...");
const QString CaptionSwitchOff = QStringLiteral("Vypnout podporu");
const QString CaptionSwitchOn = QStringLiteral("Zapnout podporu");
const QString ConsentCaption = QStringLiteral("Zapnutí vzdálené podpory");
// The compiler joins the pieces with nothing between them, so the space at the end of a piece is
// part of the sentence. The text lists what the user agrees to send: IP address, name, company,
// language, Kormid version and operating system version. If the data sent changes, this list has
// to change too, or the consent no longer covers it.
const QString ConsentText = QStringLiteral(
    "V případě, že se rozhodnete pokračovat, budou z vašeho počítače odeslány informace, které poslouží "
    "\n\rvzdálené straně k vaší identifikaci a k získání základních parametrů systému.\n\r\n\rKonkrétně se "
    "jedná o tyto údaje:\n\rIP adresa, jméno, společnost, jazyk, verze Kormid a verze operačního "
    "systému.\n\r\n\rKromě toho vzdálená podpora dočasně zpřístupní vaší pracovní plochu a souborový "
    "systém.\n\r\n\rPřejete si pokračovat a ZAPNOUT vzdálenou podporu?");
const QString CloseCaption = QStringLiteral("Ukončení programu");
// This and the next text differ only in the warning: here a running communication goes on after
// the program ends, there it ends as well. Showing the wrong one would tell the user the opposite
// of what happens.
const QString CloseText = QStringLiteral(
    "Vzdálená podpora je momentálně ZAPNUTA. Přejete si ji vypnout a program ukončit?\n\r\n\rUPOZORNĚNÍ: "
    "Ukončení aplikace nebude mít vliv na případnou, již započatou, komunikaci!");
const QString CloseTextEndingServer = QStringLiteral(
    "Vzdálená podpora je momentálně ZAPNUTA. Přejete si ji vypnout a program ukončit?\n\r\n\rUPOZORNĚNÍ: "
    "Ukončením aplikace se ukončí i případná, již započatá, komunikace!");
const QString SendErrorCaption = QStringLiteral("Error");
// Differs from "cs", the ISO 639-1 code for Czech, so treat it as a fixed token and not as a
// locale name.
const QString LanguageCode = QStringLiteral("cz");
// In a Qt button caption the ampersand marks the next letter as the keyboard mnemonic.
// CaptionSwitchOn has the same words without it, so the two strings do not compare equal.
const QString InitialCaption = QStringLiteral("&Zapnout podporu");
// This and the three texts after it stand in for a value that is not known yet.
const QString IdUnassigned = QStringLiteral("nebylo dosud přiděleno");
const QString ServerUnknown = QStringLiteral("neznámý");
const QString CountUnknown = QStringLiteral("?");
const QString DurationZero = QStringLiteral("00:00:00");
const QString WindowTitle = QStringLiteral("Vzdálená podpora uživatelů systému Kormid");
const QString MainHeading = QStringLiteral("Vzdálená podpora systému Kormid");
const QString MainDescription = QStringLiteral(
    "Vzdálená podpora umožní pracovníkům technické podpory dočasný přístup k vaší pracovní ploše a "
    "souborovému systému.");
const QString MoreInformation = QStringLiteral("...více informací");
// The header's statusRegionName and statusRegionDescription spell out similar words for the
// status, the ID and the operator count, so a change of wording here does not reach them.
const QString StatusLabel = QStringLiteral("Stav:");
const QString DurationLabel = QStringLiteral("Trvání:");
const QString IdLabel = QStringLiteral("ID spojení:");
const QString ServerLabel = QStringLiteral("Server:");
const QString OperatorsLabel = QStringLiteral("Počet aktiv. operátorů:");
const QString InformationPurpose = QStringLiteral(
    "Vzdálená podpora uživatelů systému Kormid, umožňuje pracovníkům technické podpory dočasný přístup k "
    "pracovní ploše a souborovému systému klientova počítače za účelem pomoci při řešení problémů.");
// The space after the last full stop is part of the text.
const QString InformationConsent = QStringLiteral(
    "Každý takový přístup musí být vždy iniciován ze strany klienta. Nehrozí zde tedy riziko, že by "
    "kdokoliv mohl do počítače přistupovat bez klientova vědomí a přičinění. Komunikační nástroj je aktivní "
    "vždy pouze v požadovanou chvíli. ");
const QString InformationNoService = QStringLiteral("V systému trvale neběží žádná služba.");
// The port range is written out in the sentence and not taken from a setting, so a change of ports
// has to be made here by hand.
const QString InformationPorts = QStringLiteral(
    "Pro správný běh programu je nutné povolit odchozí spojení z vnitřní sítě na portech 5501 až 5509.");
const QString CloseButton = QStringLiteral("Zavřít");
const QString PanelTopName = QStringLiteral("O vzdálené podpoře");
const QString PanelMainName = QStringLiteral("Stav podpory");
const QString PanelBottomName = QStringLiteral("Průběh");
const QString LogoName = QStringLiteral("Logo systému Kormid");
const QString LogoDescription = QStringLiteral("Obrázek s logem systému Kormid");
const QString AnimationName = QStringLiteral("Animace hledání");
const QString AnimationDescription =
    QStringLiteral("Lupa krouží nad obrazovkou, dokud je vzdálená podpora zapnutá");
// Names the F1 key in words; it must agree with the key that opens the window.
const QString LinkDescription =
    QStringLiteral("Otevře okno s informacemi o vzdálené podpoře, také klávesou F1");
// The name carries the state as well as the control, so it has to change with the lamp, together
// with the matching description. The descriptions name the colour in words for users who cannot
// see it.
const QString LampOnName = QStringLiteral("Kontrolka spojení: spojení probíhá");
const QString LampOffName = QStringLiteral("Kontrolka spojení: nečinné");
const QString LampOnDescription =
    QStringLiteral("Zelená kontrolka: právě probíhá komunikace se serverem podpory");
const QString LampOffDescription =
    QStringLiteral("Červená kontrolka: se serverem podpory se právě nekomunikuje");
const QString LogName = QStringLiteral("Záznam událostí");
const QString LogDescription = QStringLiteral("Časově označené zprávy o průběhu podpory");
const QString ProgressName = QStringLiteral("Průběh připojování");

} // namespace MessageCatalogue
