/*
 * Compares the texts of the message catalogue with a second copy written out in full here. Each
 * row of the table pairs one constant with its expected text, and a single test function compares
 * the two. Nothing is derived from the catalogue, so a text changed on purpose has to be changed
 * in both places. A new constant is not checked until it gets a row of its own.
 */
#include "control/MessageCatalogue.h"

#include <QTest>

// The texts users and the helpdesk know, character for character: a changed letter, a lost
// diacritic, a "..." in place of " ..." or a CR LF in place of the questions' LF CR is a fault even
// where nothing else would notice it.
class MessageCatalogueTest : public QObject
{
    Q_OBJECT

private slots:
    void textsAreExact_data();
    void textsAreExact();
};

// Each row bears the name of its constant, so a failure report points straight to the text
// concerned. Several texts differ only by a prefix, a space or the dots at the end, so rows should
// not be merged or copied without comparing them.
void MessageCatalogueTest::textsAreExact_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // The leading colon and space belong to the text, because the time comes directly before it:
    // "9:05:03" and this text give "9:05:03: Vzdálená podpora systému Kormid připravena...".
    QTest::newRow("LogReady") << MessageCatalogue::LogReady
                              << QStringLiteral(": Vzdálená podpora systému Kormid připravena...");
    QTest::newRow("LogRequestSending")
        << MessageCatalogue::LogRequestSending << QStringLiteral(": Zaslání požadavku o vzdálenou pomoc...");
    // Unlike its neighbours, this text starts with a space and no colon, and it ends in an open
    // bracket. It is the first part of a longer line, so neither end may be trimmed.
    QTest::newRow("LogIpError") << MessageCatalogue::LogIpError
                                << QStringLiteral(" Chyba při načítání IP adresy (");
    // The space at the end separates the label from the ID that follows it.
    QTest::newRow("LogIdAssigned") << MessageCatalogue::LogIdAssigned << QStringLiteral(": Přidělené ID: ");
    QTest::newRow("LogConnectFailed")
        << MessageCatalogue::LogConnectFailed
        << QStringLiteral(": Nepodařilo se navázat spojení se vzdáleným počítačem...");
    QTest::newRow("LogRequestSent") << MessageCatalogue::LogRequestSent
                                    << QStringLiteral(": Požadavek odeslán...");
    QTest::newRow("LogWaiting") << MessageCatalogue::LogWaiting
                                << QStringLiteral(": Čekání na odpověď vzdáleného počítače...");
    // Here a space stands before the dots, as in the next two texts, while the line for a sent
    // request above has none. Both forms are intended and must not be made alike.
    QTest::newRow("LogCancelFailed") << MessageCatalogue::LogCancelFailed
                                     << QStringLiteral(": Nepodařilo se korektně zrušit požadavek ...");
    QTest::newRow("LogSupportOff") << MessageCatalogue::LogSupportOff
                                   << QStringLiteral(": Vzdálená podpora byla vypnuta ...");
    QTest::newRow("LogServerStopping")
        << MessageCatalogue::LogServerStopping
        << QStringLiteral(": Program vzdáleného ovládání byl požádán o ukončení ...");
    // This text and the two after it have no leading colon and space, unlike the log lines above.
    QTest::newRow("LogParamsObtained")
        << MessageCatalogue::LogParamsObtained << QStringLiteral("Parametry připojení byly získány");
    QTest::newRow("LogRefused") << MessageCatalogue::LogRefused
                                << QStringLiteral("Spojení bylo odmítnuto vzdáleným počítačem!");
    QTest::newRow("LogLaunchFailed") << MessageCatalogue::LogLaunchFailed
                                     << QStringLiteral("Při navazování komunikace nastala chyba!");
    // The placeholders are part of the text and are compared unfilled. With a path for %1 and
    // 1048576 for %2, the line reads "... je větší než 1048576 bajtů, nebyl načten.", as the
    // start-up tests expect.
    QTest::newRow("LogFileTooLarge") << MessageCatalogue::LogFileTooLarge
                                     << QStringLiteral(": Soubor %1 je větší než %2 bajtů, nebyl načten.");
    // Has only one placeholder, for the path; no size is reported for a file that is not a regular
    // one.
    QTest::newRow("LogFileNotRegular") << MessageCatalogue::LogFileNotRegular
                                       << QStringLiteral(": Soubor %1 není běžný soubor, nebyl načten.");
    QTest::newRow("StatusReady") << MessageCatalogue::StatusReady << QStringLiteral("Připraven");
    QTest::newRow("StatusContacting") << MessageCatalogue::StatusContacting
                                      << QStringLiteral("Pokus o kontaktování vzdáleného počítače...");
    // The same words as in LogWaiting but without the leading colon and space, so the two
    // constants cannot stand in for each other.
    QTest::newRow("StatusWaiting") << MessageCatalogue::StatusWaiting
                                   << QStringLiteral("Čekání na odpověď vzdáleného počítače...");
    // Shorter than the log text for the same event: it leaves out "byly" and ends in dots.
    QTest::newRow("StatusParamsObtained")
        << MessageCatalogue::StatusParamsObtained << QStringLiteral("Parametry připojení získány...");
    QTest::newRow("StatusClientContacting")
        << MessageCatalogue::StatusClientContacting << QStringLiteral("Kontaktuje se vzdálený klient...");
    // Ends in dots, whereas LogRefused names the remote computer and ends in an exclamation mark.
    QTest::newRow("StatusRefused") << MessageCatalogue::StatusRefused
                                   << QStringLiteral("Spojení bylo odmítnuto...");
    QTest::newRow("StatusEnded") << MessageCatalogue::StatusEnded
                                 << QStringLiteral("Pokus o navázání spojení ukončen...");
    // The two captions name the action that follows, not the current state: this one means "switch
    // support off", the next one "switch support on".
    QTest::newRow("CaptionSwitchOff")
        << MessageCatalogue::CaptionSwitchOff << QStringLiteral("Vypnout podporu");
    QTest::newRow("CaptionSwitchOn") << MessageCatalogue::CaptionSwitchOn
                                     << QStringLiteral("Zapnout podporu");
    QTest::newRow("ConsentCaption") << MessageCatalogue::ConsentCaption
                                    << QStringLiteral("Zapnutí vzdálené podpory");
    // The compiler joins the pieces into one string, so the space at the end of a piece is the
    // only gap between two words. Each line break is LF followed by CR, and a doubled pair makes
    // an empty line. The first break falls in the middle of a sentence, after "poslouží" and a
    // space, and that space must stay as well.
    QTest::newRow("ConsentText")
        << MessageCatalogue::ConsentText
        << QStringLiteral(
               "V případě, že se rozhodnete pokračovat, budou z vašeho počítače odeslány informace, které "
               "poslouží \n\rvzdálené straně k vaší identifikaci a k získání základních parametrů "
               "systému.\n\r\n\rKonkrétně se jedná o tyto údaje:\n\rIP adresa, jméno, společnost, jazyk, "
               "verze Kormid a verze operačního systému.\n\r\n\rKromě toho vzdálená podpora dočasně "
               "zpřístupní vaší pracovní plochu a souborový systém.\n\r\n\rPřejete si pokračovat a ZAPNOUT "
               "vzdálenou podporu?");
    QTest::newRow("CloseCaption") << MessageCatalogue::CloseCaption << QStringLiteral("Ukončení programu");
    // This version of the warning says that closing the program will not affect a session already
    // in progress.
    QTest::newRow("CloseText") << MessageCatalogue::CloseText
                               << QStringLiteral(
                                      "Vzdálená podpora je momentálně ZAPNUTA. Přejete si ji vypnout a "
                                      "program ukončit?\n\r\n\rUPOZORNĚNÍ: Ukončení aplikace nebude mít vliv "
                                      "na případnou, již započatou, komunikaci!");
    // The question is the same as in CloseText, but the warning says the opposite: closing the
    // program also ends a session in progress. Swapping the two constants would mislead the user,
    // and here only the last sentence would show it.
    QTest::newRow("CloseTextEndingServer")
        << MessageCatalogue::CloseTextEndingServer
        << QStringLiteral("Vzdálená podpora je momentálně ZAPNUTA. Přejete si ji vypnout a program "
                          "ukončit?\n\r\n\rUPOZORNĚNÍ: Ukončením aplikace se ukončí i případná, již "
                          "započatá, komunikace!");
    QTest::newRow("WinsockDown") << MessageCatalogue::WinsockDown << QStringLiteral("Winsock neodpovídá.");
    // The expected value is "cz" and not the ISO language code "cs", so a well-meant correction
    // fails here.
    QTest::newRow("LanguageCode") << MessageCatalogue::LanguageCode << QStringLiteral("cz");
    // The ampersand is the usual mark for a keyboard shortcut on the letter after it.
    // CaptionSwitchOn has the same words without it.
    QTest::newRow("InitialCaption") << MessageCatalogue::InitialCaption << QStringLiteral("&Zapnout podporu");
    QTest::newRow("IdUnassigned") << MessageCatalogue::IdUnassigned
                                  << QStringLiteral("nebylo dosud přiděleno");
    QTest::newRow("ServerUnknown") << MessageCatalogue::ServerUnknown << QStringLiteral("neznámý");
    QTest::newRow("CountUnknown") << MessageCatalogue::CountUnknown << QStringLiteral("?");
    // The hours have two digits here, unlike the times in the log, which start with "9:05:03".
    QTest::newRow("DurationZero") << MessageCatalogue::DurationZero << QStringLiteral("00:00:00");
    // This caption is in English, while the texts around it are Czech; translating it would fail
    // the test.
    QTest::newRow("SendErrorCaption") << MessageCatalogue::SendErrorCaption << QStringLiteral("Error");
    QTest::newRow("WindowTitle") << MessageCatalogue::WindowTitle
                                 << QStringLiteral("Vzdálená podpora uživatelů systému Kormid");
    QTest::newRow("MainHeading") << MessageCatalogue::MainHeading
                                 << QStringLiteral("Vzdálená podpora systému Kormid");
    QTest::newRow("MainDescription")
        << MessageCatalogue::MainDescription
        << QStringLiteral("Vzdálená podpora umožní pracovníkům technické podpory dočasný přístup k vaší "
                          "pracovní ploše a souborovému systému.");
    // The dots stand at the front here, with no space after them.
    QTest::newRow("MoreInformation") << MessageCatalogue::MoreInformation
                                     << QStringLiteral("...více informací");
    QTest::newRow("StatusLabel") << MessageCatalogue::StatusLabel << QStringLiteral("Stav:");
    QTest::newRow("DurationLabel") << MessageCatalogue::DurationLabel << QStringLiteral("Trvání:");
    QTest::newRow("IdLabel") << MessageCatalogue::IdLabel << QStringLiteral("ID spojení:");
    QTest::newRow("ServerLabel") << MessageCatalogue::ServerLabel << QStringLiteral("Server:");
    // The shortened "aktiv." with its full stop is part of the expected label.
    QTest::newRow("OperatorsLabel") << MessageCatalogue::OperatorsLabel
                                    << QStringLiteral("Počet aktiv. operátorů:");
    QTest::newRow("InformationPurpose")
        << MessageCatalogue::InformationPurpose
        << QStringLiteral(
               "Vzdálená podpora uživatelů systému Kormid, umožňuje pracovníkům technické podpory "
               "dočasný přístup k pracovní ploše a souborovému systému klientova počítače za účelem "
               "pomoci při řešení problémů.");
    // The text ends in a space after the full stop. It is easily lost when the literal is split
    // again, and the comparison would then fail.
    QTest::newRow("InformationConsent")
        << MessageCatalogue::InformationConsent
        << QStringLiteral("Každý takový přístup musí být vždy iniciován ze strany klienta. Nehrozí zde tedy "
                          "riziko, že by kdokoliv mohl do počítače přistupovat bez klientova vědomí a "
                          "přičinění. Komunikační nástroj je aktivní vždy pouze v požadovanou chvíli. ");
    QTest::newRow("InformationNoService")
        << MessageCatalogue::InformationNoService << QStringLiteral("V systému trvale neběží žádná služba.");
    // The port range 5501 to 5509 is plain text here. The test compares only the wording, so it
    // would not notice if the ports in use were changed.
    QTest::newRow("InformationPorts")
        << MessageCatalogue::InformationPorts
        << QStringLiteral(
               "Pro správný běh programu je nutné povolit odchozí spojení z vnitřní sítě na portech "
               "5501 až 5509.");
    QTest::newRow("CloseButton") << MessageCatalogue::CloseButton << QStringLiteral("Zavřít");
}

void MessageCatalogueTest::textsAreExact()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // The comparison is by character, so spaces, control characters and diacritics all count. On
    // failure Qt Test prints the row name along with both texts.
    QCOMPARE(text, expected);
}

QTEST_GUILESS_MAIN(MessageCatalogueTest)
#include "tst_messagecatalogue.moc"
