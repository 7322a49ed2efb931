/*
 * Renders the request store and the viewer's sessions as one JSON object, a snapshot built afresh
 * on each call. Requests and sessions refer to each other by id, so a reader can join the two
 * arrays. The caller passes in the current time, which keeps the durations of live sessions
 * consistent within one snapshot.
 */
#include "StateJson.h"

#include "RequestStore.h"
#include "ViewerListener.h"

#include <QJsonArray>

namespace {

QJsonValue timeValue(const QDateTime& time)
{
    // A time not reached yet becomes JSON null, so the key is present either way.
    return time.isValid() ? QJsonValue(time.toString(Qt::ISODate)) : QJsonValue();
}

QJsonObject requestObject(const SupportRequest& request)
{
    // A JSON object is keyed by name: submission order is lost, and a repeated name would keep its
    // last value.
    QJsonObject fields;
    for (const auto& field : request.fields)
        fields.insert(field.first, field.second);
    return {
        {QStringLiteral("id"), request.id},
        {QStringLiteral("state"), SupportRequest::stateName(request.state)},
        {QStringLiteral("withdrawn"), request.withdrawnByClient},
        {QStringLiteral("received"), timeValue(request.received)},
        {QStringLiteral("answered"), timeValue(request.answered)},
        {QStringLiteral("ended"), timeValue(request.ended)},
        {QStringLiteral("parameters"), request.parameters},
        {QStringLiteral("session"), request.sessionId},
        {QStringLiteral("fields"), fields},
    };
}

QJsonObject sessionObject(const ViewerSession& session, const QDateTime& now)
{
    // A live session is measured up to now, so its seconds grow between calls; one that ran from
    // 10:00:00 to 10:01:30 stays at 90.
    const QDateTime end = session.live() ? now : session.ended;
    return {
        {QStringLiteral("id"), session.id},
        {QStringLiteral("state"), session.live() ? QStringLiteral("live") : QStringLiteral("closed")},
        {QStringLiteral("peer"), session.peer},
        {QStringLiteral("request"), session.requestId},
        {QStringLiteral("started"), timeValue(session.started)},
        {QStringLiteral("ended"), timeValue(session.ended)},
        {QStringLiteral("seconds"), session.started.secsTo(end)},
        {QStringLiteral("firstLine"), session.greeting},
    };
}

} // namespace

QJsonObject StateJson::render(const RequestStore& store, const ViewerListener& viewer, const QString& token,
                              const QString& defaultParameters, qint64 scriptExchanges, const QDateTime& now)
{
    QJsonArray requests;
    for (const auto& request : store.requests())
        requests.append(requestObject(request));
    // Ended sessions are listed too, for as long as the listener keeps them.
    QJsonArray sessions;
    for (const auto& session : viewer.sessions())
        sessions.append(sessionObject(session, now));
    return {
        {QStringLiteral("operators"), store.operators()},
        {QStringLiteral("token"), token},
        {QStringLiteral("viewerPort"), int(viewer.port())},
        {QStringLiteral("defaultParameters"), defaultParameters},
        {QStringLiteral("scriptExchanges"), scriptExchanges},
        {QStringLiteral("requests"), requests},
        {QStringLiteral("sessions"), sessions},
    };
}
