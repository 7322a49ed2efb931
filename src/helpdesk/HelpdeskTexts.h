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

} // namespace MessageCatalogue
