#pragma once

#include "FailureThrottle.h"
#include "HttpRequest.h"

#include <QElapsedTimer>
#include <QString>

// Who may use the console and its actions: the operator password (HTTP Basic), a Host header that a
// rebinding name cannot fake while no password is set, and a per-process token with a same-origin
// check on every action so that another site cannot post the forms.
class ConsoleGuard
{
public:
    enum class Verdict
    {
        Allowed,
        Denied,
        Throttled, // too many wrong passwords from this address lately; not checked
    };

    explicit ConsoleGuard(const QString& password);

    const QString& token() const { return m_token; }
    bool hostAllowed(const HttpRequest& request) const;
    Verdict authorize(const HttpRequest& request);
    // Whole seconds the client should wait after a Throttled verdict.
    int retryAfterSeconds(const HttpRequest& request) const;
    bool originAllowed(const HttpRequest& request) const;
    bool tokenValid(const QString& token) const;

    // Equal or not, in a time that depends on neither text's content nor length.
    static bool sameSecret(const QByteArray& a, const QByteArray& b);

private:
    QString m_password;
    QString m_token;
    FailureThrottle m_throttle;
    QElapsedTimer m_clock;
};
