#pragma once

#include <QString>

// The catalogue's texts that the helpdesk exchanges produce themselves. They live here so that this
// folder needs nothing from the logic above it; control/MessageCatalogue.h includes them, and they
// belong to its namespace and its checks like every other text.
namespace MessageCatalogue {

// What is wrong with the SERVER setting: logged at start-up and shown when switching on, nothing is sent.
inline const QString ServerBadScheme =
    QStringLiteral("Nastavení SERVER je chybné: podporováno je jen http:// a https://.");
inline const QString ServerHasPath = QStringLiteral(
    "Nastavení SERVER je chybné: smí obsahovat jen název serveru a port, cestu určuje WEB_PREFIX.");
inline const QString ServerHasUser =
    QStringLiteral("Nastavení SERVER je chybné: nesmí obsahovat jméno uživatele.");
inline const QString ServerBadHost = QStringLiteral("Nastavení SERVER je chybné: neplatný název serveru.");
inline const QString ServerBadPort = QStringLiteral("Nastavení SERVER je chybné: neplatné číslo portu.");
// Start-up log lines for the optional trust settings; the path or value follows.
inline const QString LogCaFileEmpty = QStringLiteral(": Soubor CA_FILE neobsahuje žádný certifikát: ");
inline const QString LogPinInvalid = QStringLiteral(": Hodnota v PIN_SHA256 není otisk SHA-256 v base64: ");
// Why an encrypted exchange failed, in the error box of a post.
inline const QString TlsExpired = QStringLiteral("Platnost certifikátu serveru podpory vypršela.");
inline const QString TlsNotYetValid = QStringLiteral("Certifikát serveru podpory ještě není platný.");
inline const QString TlsWrongName = QStringLiteral("Certifikát serveru podpory byl vydán pro jiný název.");
inline const QString TlsUntrusted =
    QStringLiteral("Certifikát serveru podpory nevydala důvěryhodná certifikační autorita.");
inline const QString TlsPinMismatch =
    QStringLiteral("Klíč serveru podpory není ten, který určuje nastavení PIN_SHA256.");
inline const QString TlsNotSpoken = QStringLiteral("Server podpory nenavázal šifrované spojení (TLS).");
inline const QString TlsUnverified = QStringLiteral("Certifikát serveru podpory se nepodařilo ověřit.");
inline const QString TlsInsecureRedirect =
    QStringLiteral("Server podpory přesměroval na nešifrované spojení, přesměrování bylo odmítnuto.");

// Why an exchange failed, for the log line LogExchangeFailed and, when no answer came, the post's error box.
// %1: the bound in ms.
inline const QString SendTimedOut = QStringLiteral("Server neodpověděl včas (%1 ms).");
inline const QString ExchangeHostNotFound =
    QStringLiteral("Server podpory nebyl nalezen, jeho název nelze přeložit na adresu.");
inline const QString ExchangeRefused = QStringLiteral("Server podpory odmítl spojení.");
inline const QString ExchangeClosedEarly =
    QStringLiteral("Server podpory ukončil spojení dříve, než odpověděl.");
// %1: the system's words for what failed.
inline const QString ExchangeNetworkFailed = QStringLiteral("Spojení se serverem podpory selhalo (%1).");
inline const QString ExchangeProxyNotFound = QStringLiteral("Proxy server nebyl nalezen.");
inline const QString ExchangeProxyRefused = QStringLiteral("Proxy server odmítl spojení.");
inline const QString ExchangeProxyAuthentication = QStringLiteral("Proxy server odmítl přihlášení.");
inline const QString ExchangeProxyFailed =
    QStringLiteral("Proxy server nepředal spojení se serverem podpory.");
inline const QString ExchangeNotHttp = QStringLiteral("Server podpory neodpověděl platnou odpovědí HTTP.");
inline const QString ExchangeRequestRefused = QStringLiteral(
    "Požadavek nebyl odeslán: jeho hlavička obsahuje nepřípustný znak (konec řádku nebo NUL).");
inline const QString ExchangeHeadTooLarge =
    QStringLiteral("Hlavička odpovědi serveru podpory je příliš dlouhá.");
inline const QString ExchangeBodyMalformed =
    QStringLiteral("Tělo odpovědi serveru podpory má neplatný formát.");
inline const QString ExchangeBodyTooLarge = QStringLiteral("Odpověď serveru podpory je delší než 8 MiB.");
inline const QString ExchangeCut = QStringLiteral("Odpověď serveru podpory byla přerušena před svým koncem.");
// %1: the bound in ms.
inline const QString ExchangeBodyTimedOut =
    QStringLiteral("Odpověď serveru podpory nepřišla celá včas (%1 ms).");
inline const QString ExchangePacked =
    QStringLiteral("Server podpory poslal komprimovanou odpověď, kterou nelze přečíst.");
inline const QString ExchangeRedirectElsewhere =
    QStringLiteral("Server podpory přesměroval na jiný server, přesměrování bylo odmítnuto.");
inline const QString ExchangeRedirectLoop = QStringLiteral("Server podpory přesměroval příliš mnohokrát.");
// %1: the status of the redirect that could not be followed.
inline const QString ExchangeRedirectUnfollowed =
    QStringLiteral("Server podpory odpověděl přesměrováním (%1), které nelze následovat.");
// The line that names the cause; the cause follows.
inline const QString LogExchangeFailed = QStringLiteral(": Komunikace se serverem podpory selhala: ");

} // namespace MessageCatalogue
