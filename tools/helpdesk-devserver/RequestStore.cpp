#include "RequestStore.h"

#include <algorithm>
#include <QRandomGenerator>

QString RequestStore::newId()
{
    // 128 bits from the system generator: IDs cannot be guessed, so one client cannot poll or
    // withdraw another's request. Base64url keeps it safe in a query without escaping.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray bytes(reinterpret_cast<const char*>(words), sizeof(words));
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

std::optional<QString> RequestStore::add(const RequestFields& fields, const QDateTime& now)
{
    const auto waiting = std::count_if(m_requests.cbegin(), m_requests.cend(), [](const SupportRequest& r) {
        return r.state == RequestState::Waiting;
    });
    if (waiting >= maxWaiting)
        return std::nullopt;
    SupportRequest request;
    request.id = newId();
    request.fields = fields;
    request.received = now;
    m_requests.append(request);
    dropOldHistory();
    return request.id;
}

const SupportRequest* RequestStore::find(const QString& id) const
{
    for (const auto& request : m_requests) {
        if (request.id == id)
            return &request;
    }
    return nullptr;
}

SupportRequest* RequestStore::findMutable(const QString& id)
{
    return const_cast<SupportRequest*>(std::as_const(*this).find(id));
}

bool RequestStore::withdraw(const QString& id, const QDateTime& now)
{
    SupportRequest* request = findMutable(id);
    if (!request)
        return false;
    if (request->withdrawnByClient)
        return true;
    request->withdrawnByClient = true;
    switch (request->state) {
    case RequestState::Waiting:
        request->state = RequestState::Withdrawn;
        request->ended = now;
        break;
    case RequestState::Accepted:
        request->state = RequestState::Finished;
        request->ended = now;
        break;
    case RequestState::Connected: // ends with its session
    case RequestState::Finished:
    case RequestState::Refused:
    case RequestState::Withdrawn:
        break;
    }
    return true;
}

ActionResult RequestStore::accept(const QString& id, const QString& parameters, const QDateTime& now)
{
    SupportRequest* request = findMutable(id);
    if (!request)
        return ActionResult::failure(QStringLiteral("unknown request"));
    if (request->state != RequestState::Waiting)
        return ActionResult::failure(QStringLiteral("the request is no longer waiting"));
    // "disconnected" or an empty text would read as a refusal or as no answer on the client.
    if (parameters.isEmpty())
        return ActionResult::failure(QStringLiteral("connect parameters are empty"));
    request->state = RequestState::Accepted;
    request->parameters = parameters;
    request->answered = now;
    return ActionResult::success();
}

ActionResult RequestStore::refuse(const QString& id, const QDateTime& now)
{
    SupportRequest* request = findMutable(id);
    if (!request)
        return ActionResult::failure(QStringLiteral("unknown request"));
    if (request->state != RequestState::Waiting)
        return ActionResult::failure(QStringLiteral("the request is no longer waiting"));
    request->state = RequestState::Refused;
    request->answered = now;
    request->ended = now;
    return ActionResult::success();
}

QString RequestStore::linkSession(int sessionId)
{
    for (auto& request : m_requests) {
        if (request.state == RequestState::Accepted && request.sessionId == 0) {
            request.state = RequestState::Connected;
            request.sessionId = sessionId;
            return request.id;
        }
    }
    return {};
}

void RequestStore::sessionEnded(int sessionId, const QDateTime& now)
{
    for (auto& request : m_requests) {
        if (request.sessionId == sessionId && request.state == RequestState::Connected) {
            request.state = RequestState::Finished;
            request.ended = now;
        }
    }
}

void RequestStore::setOperators(int count)
{
    m_operators = std::clamp(count, 0, maxOperators);
}

void RequestStore::dropOldHistory()
{
    while (m_requests.size() > maxKept) {
        const auto it = std::find_if(m_requests.begin(), m_requests.end(), [](const SupportRequest& r) {
            return r.state != RequestState::Waiting && r.state != RequestState::Accepted &&
                   r.state != RequestState::Connected;
        });
        if (it == m_requests.end())
            return;
        m_requests.erase(it);
    }
}
