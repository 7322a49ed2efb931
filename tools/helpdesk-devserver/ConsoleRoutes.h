#pragma once

#include "ActionResult.h"
#include "ConsoleGuard.h"
#include "SupportRequest.h"

#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QString>

class RequestStore;
class ViewerListener;

// The operator console ("/" and its form actions, answered with 303 back to "/") and the same
// actions for scripts under /api/ (answered with JSON).
class ConsoleRoutes
{
public:
    ConsoleRoutes(RequestStore& store, ViewerListener& viewer, const ConsoleGuard& guard,
                  const QString& defaultParameters);

    QHttpServerResponse respond(const QHttpServerRequest& request);

private:
    QHttpServerResponse action(const QHttpServerRequest& request, const QString& name, bool api);
    ActionResult perform(const QString& name, const RequestFields& fields);

    RequestStore& m_store;
    ViewerListener& m_viewer;
    const ConsoleGuard& m_guard;
    QString m_defaultParameters;
};
