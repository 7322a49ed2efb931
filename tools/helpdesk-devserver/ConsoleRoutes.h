#pragma once

#include "ActionResult.h"
#include "ConsoleGuard.h"
#include "SupportRequest.h"

#include "HttpRequest.h"
#include "HttpResponse.h"
#include <QString>

class HelpdeskRoutes;
class RequestStore;
class ViewerListener;

// The operator console ("/" and its form actions, answered with 303 back to "/") and the same
// actions for scripts under /api/ (answered with JSON).
class ConsoleRoutes
{
public:
    ConsoleRoutes(RequestStore& store, ViewerListener& viewer, ConsoleGuard& guard,
                  const HelpdeskRoutes& helpdesk, const QString& defaultParameters);

    HttpResponse respond(const HttpRequest& request);

private:
    HttpResponse action(const HttpRequest& request, const QString& name, bool api);
    ActionResult perform(const QString& name, const RequestFields& fields);

    RequestStore& m_store;
    ViewerListener& m_viewer;
    ConsoleGuard& m_guard;
    const HelpdeskRoutes& m_helpdesk;
    QString m_defaultParameters;
};
