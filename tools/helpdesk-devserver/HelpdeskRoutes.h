#pragma once

#include "HttpRequest.h"
#include "HttpResponse.h"
#include <QString>

class RequestStore;

// The four scripts the workstation program talks to. They stay open even when the console needs a
// password: the program has no way to authenticate.
class HelpdeskRoutes
{
public:
    HelpdeskRoutes(RequestStore& store, const QString& prefix);

    bool handles(const QString& path) const;
    HttpResponse respond(const HttpRequest& request);
    // Script requests answered so far, for watching a long run.
    qint64 answered() const { return m_answered; }

private:
    HttpResponse add(const HttpRequest& request);
    HttpResponse confirm(const HttpRequest& request);
    HttpResponse withdraw(const HttpRequest& request);
    HttpResponse activeOperators();

    RequestStore& m_store;
    QString m_prefix;
    qint64 m_answered = 0;
};
