/*
 * Answers four script paths under a prefix by turning HTTP requests into calls on a shared request
 * store. A caller asks handles first and passes only matching requests to respond, which picks the
 * route by script name. Form bodies and the confirm query are decoded as windows-1250, and results
 * go back as text in that same code page, while refusals go back as HTML error pages. The store is
 * held by reference and must outlive this object.
 */
#include "HelpdeskRoutes.h"

#include "FormDecoder.h"
#include "HttpReplies.h"
#include "RequestStore.h"

#include <QUrl>

using Status = HttpResponse::Status;

namespace {

const QString addScript = QStringLiteral("request_add.php");
const QString confirmScript = QStringLiteral("request_confirm.php");
const QString deleteScript = QStringLiteral("request_delete_id.php");
const QString operatorsScript = QStringLiteral("active_ops.php");

bool isPost(const HttpRequest& request)
{
    return request.isPost();
}

} // namespace

HelpdeskRoutes::HelpdeskRoutes(RequestStore& store, const QString& prefix) : m_store(store), m_prefix(prefix)
{}

bool HelpdeskRoutes::handles(const QString& path) const
{
    // The rest after the prefix must equal a script name exactly, so a longer path or a different
    // case is not handled here.
    if (!path.startsWith(m_prefix))
        return false;
    const QString script = path.mid(m_prefix.size());
    return script == addScript || script == confirmScript || script == deleteScript ||
           script == operatorsScript;
}

// Relies on handles having accepted the path: whatever matches none of the first three names falls
// through to the operator list. A new script therefore needs its own branch here as well as an
// entry in handles.
HttpResponse HelpdeskRoutes::respond(const HttpRequest& request)
{
    ++m_answered;
    const QString script = request.url.path().mid(m_prefix.size());
    if (script == addScript)
        return add(request);
    if (script == confirmScript)
        return confirm(request);
    if (script == deleteScript)
        return withdraw(request);
    return activeOperators();
}

HttpResponse HelpdeskRoutes::add(const HttpRequest& request)
{
    if (!isPost(request))
        return HttpReplies::scriptError(Status::MethodNotAllowed, QStringLiteral("form post expected"));
    // The workstation program sends no Origin; a browser always does when a page posts across sites,
    // and such a page must not be able to fill the waiting list.
    if (!request.header("Origin").isEmpty())
        return HttpReplies::scriptError(Status::Forbidden,
                                        QStringLiteral("posts from web pages are refused"));
    const FormDecodeResult form = FormDecoder::decode(request.body, "windows-1250");
    if (!form.ok)
        return HttpReplies::scriptError(Status::BadRequest, form.error);
    // The list is rebuilt in the order of fieldNames, with one entry for each name. Extra fields
    // the client sent are dropped, and of a repeated field only the first counts.
    RequestFields fields;
    for (const QString& name : SupportRequest::fieldNames()) {
        bool present = false;
        const QString value = FormDecoder::value(form.fields, name, &present);
        // A field that is sent but empty passes; only one that is absent is refused.
        if (!present)
            return HttpReplies::scriptError(Status::BadRequest,
                                            QStringLiteral("field %1 is missing").arg(name));
        // The length is counted in decoded UTF-16 units, not in the escaped bytes of the body:
        // "%B9" counts as one.
        if (value.size() > RequestStore::maxFieldLength)
            return HttpReplies::scriptError(Status::PayloadTooLarge,
                                            QStringLiteral("field %1 is longer than %2 characters")
                                                .arg(name)
                                                .arg(RequestStore::maxFieldLength));
        fields.append({name, value});
    }
    const AddResult added = m_store.add(fields, QDateTime::currentDateTime());
    // An empty ID is how the store reports that it did not take the request; the reason is then in
    // error.
    if (added.id.isEmpty())
        return HttpReplies::scriptError(Status::ServiceUnavailable, added.error);
    // The body is the bare ID with nothing around it, because the client takes an add reply
    // without a doctype as the connection ID.
    return HttpReplies::script(added.id);
}

HttpResponse HelpdeskRoutes::confirm(const HttpRequest& request)
{
    // The client percent-encodes the ID's windows-1250 bytes in the query, as a form would.
    const FormDecodeResult query =
        FormDecoder::decode(request.url.query(QUrl::FullyEncoded).toLatin1(), "windows-1250");
    // A query that cannot be decoded is treated like one without an ID: both poll with an empty
    // string instead of getting a separate error.
    const QString id = query.ok ? FormDecoder::value(query.fields, QStringLiteral("id")) : QString();
    const SupportRequest* found = m_store.poll(id, QDateTime::currentDateTime());
    // No markers for an unknown ID: the client keeps polling and never mistakes it for an answer.
    if (!found)
        return HttpReplies::scriptError(Status::NotFound, QStringLiteral("unknown connection ID"));

    QString answer;
    // With no default branch, a compiler that warns about unhandled enumerators can point here
    // when a state is added. Waiting and Withdrawn leave the answer empty, so the client gets the
    // markers with nothing between them.
    switch (found->state) {
    case RequestState::Waiting:
    case RequestState::Withdrawn:
        break;
    case RequestState::Refused:
    case RequestState::Expired: // no operator will see it any more; the client should stop waiting
        answer = QStringLiteral("disconnected");
        break;
    case RequestState::Accepted:
    case RequestState::Connected:
    case RequestState::Finished:
        answer = QStringLiteral("ok;") + found->parameters;
        break;
    }
    // Parameters "x" of an accepted request give "<begin><parametry>ok;x</parametry>". The answer
    // goes in with a single arg call, so a "%1" inside the parameters is not replaced in turn.
    return HttpReplies::script(QStringLiteral("<begin><parametry>%1</parametry>").arg(answer));
}

HttpResponse HelpdeskRoutes::withdraw(const HttpRequest& request)
{
    if (!isPost(request))
        return HttpReplies::scriptError(Status::MethodNotAllowed, QStringLiteral("form post expected"));
    const FormDecodeResult form = FormDecoder::decode(request.body, "windows-1250");
    if (!form.ok)
        return HttpReplies::scriptError(Status::BadRequest, form.error);
    bool present = false;
    const QString id = FormDecoder::value(form.fields, QStringLiteral("id"), &present);
    // Only a form without the field is an error; an empty id goes on to the store.
    if (!present)
        return HttpReplies::scriptError(Status::BadRequest, QStringLiteral("field id is missing"));
    // An unknown ID is normal: the client withdraws even when it never got one.
    m_store.withdraw(id, QDateTime::currentDateTime());
    // The reply is an empty success whether or not the store knew the ID.
    return HttpReplies::script(QString());
}

HttpResponse HelpdeskRoutes::activeOperators()
{
    return HttpReplies::script(QStringLiteral("<begin><operators>%1</operators>").arg(m_store.operators()));
}
