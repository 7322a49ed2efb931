#pragma once

#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QString>

class RequestStore;

// The four scripts the workstation program talks to. They stay open even when the console needs a
// password: the program has no way to authenticate.
class HelpdeskRoutes
{
public:
    HelpdeskRoutes(RequestStore& store, const QString& prefix);

    bool handles(const QString& path) const;
    QHttpServerResponse respond(const QHttpServerRequest& request);

private:
    QHttpServerResponse add(const QHttpServerRequest& request);
    QHttpServerResponse confirm(const QHttpServerRequest& request);
    QHttpServerResponse withdraw(const QHttpServerRequest& request);
    QHttpServerResponse activeOperators();

    RequestStore& m_store;
    QString m_prefix;
};
