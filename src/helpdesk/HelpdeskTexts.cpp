// The texts are defined once, here: defined in the header, every file that includes it would carry and
// run its own start-up code for all of them.
#include "HelpdeskTexts.h"

namespace MessageCatalogue {

// The header's extern declaration gives these constants external linkage; a const at namespace
// scope would otherwise be private to this file. They are built during start-up, so a static
// object in another source file must not read them in its own constructor, where they may still be
// empty.
const QString ServerBadScheme =
    QStringLiteral("Nastavení SERVER je chybné: podporováno je jen http:// a https://.");
const QString ServerHasPath = QStringLiteral(
    "Nastavení SERVER je chybné: smí obsahovat jen název serveru a port, cestu určuje WEB_PREFIX.");
const QString ServerHasUser = QStringLiteral("Nastavení SERVER je chybné: nesmí obsahovat jméno uživatele.");
// Covers an empty SERVER and a site never parsed, as well as a character refused in a host.
const QString ServerBadHost = QStringLiteral("Nastavení SERVER je chybné: neplatný název serveru.");
// Also what an IPv6 address without brackets gets, since the text after its first colon is read as
// the port.
const QString ServerBadPort = QStringLiteral("Nastavení SERVER je chybné: neplatné číslo portu.");
// The trailing colon and space are part of the text: HelpdeskTls::load appends the path directly.
const QString LogCaFileEmpty = QStringLiteral(": Soubor CA_FILE neobsahuje žádný certifikát: ");
// Reported for text that is not base64 and for base64 that does not decode to 32 bytes; the pin is
// kept in either case.
const QString LogPinInvalid = QStringLiteral(": Hodnota v PIN_SHA256 není otisk SHA-256 v base64: ");
const QString TlsExpired = QStringLiteral("Platnost certifikátu serveru podpory vypršela.");
const QString TlsNotYetValid = QStringLiteral("Certifikát serveru podpory ještě není platný.");
const QString TlsWrongName = QStringLiteral("Certifikát serveru podpory byl vydán pro jiný název.");
const QString TlsUntrusted =
    QStringLiteral("Certifikát serveru podpory nevydala důvěryhodná certifikační autorita.");
const QString TlsPinMismatch =
    QStringLiteral("Klíč serveru podpory není ten, který určuje nastavení PIN_SHA256.");
const QString TlsNotSpoken = QStringLiteral("Server podpory nenavázal šifrované spojení (TLS).");
const QString TlsUnverified = QStringLiteral("Certifikát serveru podpory se nepodařilo ověřit.");
const QString TlsInsecureRedirect =
    QStringLiteral("Server podpory přesměroval na nešifrované spojení, přesměrování bylo odmítnuto.");
// %1 must survive any rewording, as it marks where the bound is put; without it the number is lost
// from the message.
const QString SendTimedOut = QStringLiteral("Server neodpověděl včas (%1 ms).");
const QString ExchangeHostNotFound =
    QStringLiteral("Server podpory nebyl nalezen, jeho název nelze přeložit na adresu.");
const QString ExchangeRefused = QStringLiteral("Server podpory odmítl spojení.");
const QString ExchangeClosedEarly = QStringLiteral("Server podpory ukončil spojení dříve, než odpověděl.");
const QString ExchangeNetworkFailed = QStringLiteral("Spojení se serverem podpory selhalo (%1).");
const QString ExchangeProxyNotFound = QStringLiteral("Proxy server nebyl nalezen.");
const QString ExchangeProxyRefused = QStringLiteral("Proxy server odmítl spojení.");
const QString ExchangeProxyAuthentication = QStringLiteral("Proxy server odmítl přihlášení.");
const QString ExchangeProxyFailed = QStringLiteral("Proxy server nepředal spojení se serverem podpory.");
const QString ExchangeNotHttp = QStringLiteral("Server podpory neodpověděl platnou odpovědí HTTP.");
// A line end inside a header value would begin a new header line on the wire, hence a refusal
// before anything is sent.
const QString ExchangeRequestRefused = QStringLiteral(
    "Požadavek nebyl odeslán: jeho hlavička obsahuje nepřípustný znak (konec řádku nebo NUL).");
const QString ExchangeHeadTooLarge = QStringLiteral("Hlavička odpovědi serveru podpory je příliš dlouhá.");
const QString ExchangeBodyMalformed = QStringLiteral("Tělo odpovědi serveru podpory má neplatný formát.");
// The limit is written out rather than filled in through %1, so this text must be changed together
// with it.
const QString ExchangeBodyTooLarge = QStringLiteral("Odpověď serveru podpory je delší než 8 MiB.");
const QString ExchangeCut = QStringLiteral("Odpověď serveru podpory byla přerušena před svým koncem.");
// Speaks of an answer that did not arrive whole, where SendTimedOut speaks of none in time; both
// take the bound as %1.
const QString ExchangeBodyTimedOut = QStringLiteral("Odpověď serveru podpory nepřišla celá včas (%1 ms).");
const QString ExchangePacked =
    QStringLiteral("Server podpory poslal komprimovanou odpověď, kterou nelze přečíst.");
const QString ExchangeRedirectElsewhere =
    QStringLiteral("Server podpory přesměroval na jiný server, přesměrování bylo odmítnuto.");
const QString ExchangeRedirectLoop = QStringLiteral("Server podpory přesměroval příliš mnohokrát.");
const QString ExchangeRedirectUnfollowed =
    QStringLiteral("Server podpory odpověděl přesměrováním (%1), které nelze následovat.");
// Ends in a colon and a space so that the cause can be appended as it is.
const QString LogExchangeFailed = QStringLiteral(": Komunikace se serverem podpory selhala: ");

} // namespace MessageCatalogue
