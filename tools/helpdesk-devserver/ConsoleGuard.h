#pragma once

#include <QHttpServerRequest>
#include <QString>

// Who may use the console and its actions: the operator password (HTTP Basic), a Host header that a
// rebinding name cannot fake while no password is set, and a per-process token with a same-origin
// check on every action so that another site cannot post the forms.
class ConsoleGuard
{
public:
    explicit ConsoleGuard(const QString& password);

    const QString& token() const { return m_token; }
    bool hostAllowed(const QHttpServerRequest& request) const;
    bool authorized(const QHttpServerRequest& request) const;
    bool originAllowed(const QHttpServerRequest& request) const;
    bool tokenValid(const QString& token) const;

    static QByteArray header(const QHttpServerRequest& request, const QByteArray& name);

private:
    QString m_password;
    QString m_token;
};
