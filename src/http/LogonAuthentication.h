#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// A connection-bound handshake (NTLM, Negotiate) answered with the logged-on user's credentials, or with the
// proxy setting's user and password when it carries them; never with a prompt. Only Windows has one (SSPI);
// elsewhere no scheme is offered. In the platform's own file.
class LogonAuthentication
{
public:
    virtual ~LogonAuthentication() = default;

    // The schemes this platform answers, best first, as a proxy names them ("Negotiate", "NTLM").
    static QList<QByteArray> schemes();
    // A handshake in `scheme` with the proxy at `proxyHost`; an empty user means the logged-on one. None
    // when the system refuses the credentials.
    static std::unique_ptr<LogonAuthentication> begin(const QByteArray& scheme, const QString& proxyHost,
                                                      const QString& user, const QString& password);

    // The next token, answering the proxy's (empty for the first one); none when the handshake failed.
    virtual std::optional<QByteArray> next(const QByteArray& challenge) = 0;
    // Whether the token just given expects another challenge (NTLM's negotiate message does).
    virtual bool awaitsChallenge() const = 0;
};
