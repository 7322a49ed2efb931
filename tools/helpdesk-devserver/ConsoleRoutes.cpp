/*
 * Answers console requests: respond checks the host and the password, then serves the page or the
 * state, or hands an action on. Form posts and their /api/ twins share one path through action,
 * which checks origin and token, and perform, which changes the store or the viewer. They differ
 * only in how the outcome is reported. The guard, the store, the viewer and the helpdesk routes
 * are held by reference and must outlive this object.
 */
#include "ConsoleRoutes.h"

#include "ConsolePage.h"
#include "FormDecoder.h"
#include "HelpdeskRoutes.h"
#include "HttpReplies.h"
#include "RequestStore.h"
#include "StateJson.h"
#include "ViewerListener.h"

#include <QUrl>

using Status = HttpResponse::Status;

namespace {

// The names that respond lets through to perform. A name added here needs its own branch there,
// because perform treats whatever is left over as disconnect.
const QStringList actionNames = {QStringLiteral("duty"), QStringLiteral("accept"), QStringLiteral("refuse"),
                                 QStringLiteral("disconnect")};

// Scripts get the error as JSON and browsers as plain text, both with the same status.
HttpResponse failure(bool api, Status status, const QString& error)
{
    if (api)
        return HttpReplies::json({{QStringLiteral("ok"), false}, {QStringLiteral("error"), error}}, status);
    return HttpReplies::plain(status, error);
}

} // namespace

ConsoleRoutes::ConsoleRoutes(RequestStore& store, ViewerListener& viewer, ConsoleGuard& guard,
                             const HelpdeskRoutes& helpdesk, const QString& defaultParameters)
    : m_store(store), m_viewer(viewer), m_guard(guard), m_helpdesk(helpdesk),
      m_defaultParameters(defaultParameters)
{}

HttpResponse ConsoleRoutes::respond(const HttpRequest& request)
{
    // Checked before the password, since this is what guards the console while no password is set.
    if (!m_guard.hostAllowed(request))
        return HttpReplies::plain(Status::Forbidden, QStringLiteral("unexpected Host header"));
    // authorize also records failed guesses, so it must run just once per request.
    switch (m_guard.authorize(request)) {
    case ConsoleGuard::Verdict::Allowed:
        break;
    case ConsoleGuard::Verdict::Denied:
        return HttpReplies::unauthorized();
    case ConsoleGuard::Verdict::Throttled:
        return HttpReplies::throttled(m_guard.retryAfterSeconds(request));
    }

    const QString path = request.url.path();
    const bool post = request.isPost();
    const bool get = request.isGet();
    const QDateTime now = QDateTime::currentDateTime();

    if (path == QLatin1String("/")) {
        if (!get)
            return HttpReplies::plain(Status::MethodNotAllowed, QStringLiteral("GET expected"));
        return HttpReplies::page(ConsolePage::render(m_store, m_viewer, m_guard.token(), m_defaultParameters,
                                                     ConsolePage::pagesFrom(request.url), now));
    }
    if (path == QLatin1String("/api/state")) {
        if (!get)
            return HttpReplies::plain(Status::MethodNotAllowed, QStringLiteral("GET expected"));
        return HttpReplies::json(StateJson::render(m_store, m_viewer, m_guard.token(), m_defaultParameters,
                                                   m_helpdesk.answered(), now));
    }
    const bool api = path.startsWith(QLatin1String("/api/"));
    // Drops "/api/" or the leading slash: "/api/accept" and "/accept" both give accept.
    const QString name = path.mid(api ? 5 : 1);
    // Scripts reach the duty action as /api/operators, while the form posts to /duty. The crossed
    // forms, /api/duty and /operators, are not found.
    const QString actionName = api && name == QLatin1String("operators") ? QStringLiteral("duty") : name;
    if (!actionNames.contains(actionName) || (api && name == QLatin1String("duty")))
        return HttpReplies::plain(Status::NotFound, QStringLiteral("not found"));
    // Comes after the name check, so an unknown path gives 404 whatever the method.
    if (!post)
        return failure(api, Status::MethodNotAllowed, QStringLiteral("POST expected"));
    return action(request, actionName, api);
}

HttpResponse ConsoleRoutes::action(const HttpRequest& request, const QString& name, bool api)
{
    if (!m_guard.originAllowed(request))
        return failure(api, Status::Forbidden, QStringLiteral("cross-origin post refused"));
    // The console page is UTF-8, so browsers post its forms in UTF-8.
    const FormDecodeResult form = FormDecoder::decode(request.body, "UTF-8");
    if (!form.ok)
        return failure(api, Status::BadRequest, form.error);
    // Scripts must send the token as well. It is made anew with each guard, so a page left open
    // across a restart fails here until it is reloaded.
    if (!m_guard.tokenValid(FormDecoder::value(form.fields, QStringLiteral("token"))))
        return failure(api, Status::Forbidden, QStringLiteral("missing or stale token: reload the console"));
    const ActionResult result = perform(name, form.fields);
    // The request was well formed but does not fit the current state or the accepted values, and
    // nothing has been changed by then in the duty branch.
    if (!result.ok)
        return failure(api, Status::Conflict, result.error);
    if (api)
        return HttpReplies::json(
            {{QStringLiteral("ok"), true}, {QStringLiteral("operators"), m_store.operators()}});
    // The redirect makes the browser fetch the console with GET, so a later refresh does not
    // repeat the action.
    return HttpReplies::seeOther("/");
}

ActionResult ConsoleRoutes::perform(const QString& name, const RequestFields& fields)
{
    const QDateTime now = QDateTime::currentDateTime();
    bool present = false;
    if (name == QLatin1String("duty")) {
        const QString change = FormDecoder::value(fields, QStringLiteral("change"));
        const QString count = FormDecoder::value(fields, QStringLiteral("count"), &present);
        // An explicit count sets the number outright and wins over change, which moves it by one.
        // Text that is not a number is rejected, not read as 0.
        if (present) {
            bool number = false;
            const int value = count.toInt(&number);
            if (!number || value < 0 || value > RequestStore::maxOperators)
                return ActionResult::failure(
                    QStringLiteral("count must be a number from 0 to %1").arg(RequestStore::maxOperators));
            m_store.setOperators(value);
        } else if (change == QLatin1String("on")) {
            m_store.setOperators(m_store.operators() + 1);
        } else if (change == QLatin1String("off")) {
            // Keeps the number of operators from going below zero.
            if (m_store.operators() == 0)
                return ActionResult::failure(QStringLiteral("no operator is on duty"));
            m_store.setOperators(m_store.operators() - 1);
        } else {
            return ActionResult::failure(QStringLiteral("change must be on or off"));
        }
        return ActionResult::success();
    }
    const QString id = FormDecoder::value(fields, QStringLiteral("id"));
    if (name == QLatin1String("accept")) {
        QString address = FormDecoder::value(fields, QStringLiteral("parameters"), &present);
        // The default applies only when the field is absent. A field sent empty is passed on as
        // empty, so the store decides about it.
        return m_store.accept(id, present ? address.trimmed() : m_defaultParameters, now);
    }
    if (name == QLatin1String("refuse"))
        return m_store.refuse(id, now);

    // Only disconnect is left here. A malformed id stops at the number test and never reaches the
    // viewer.
    bool number = false;
    const int session = FormDecoder::value(fields, QStringLiteral("session")).toInt(&number);
    if (!number || !m_viewer.disconnectSession(session))
        return ActionResult::failure(QStringLiteral("no such live session"));
    return ActionResult::success();
}
