/*
 * Keeps the support requests in one list, moves them through their states and bounds how many
 * there are and how many bytes they hold. A request starts as Waiting; an operator accepts or
 * refuses it, its client may withdraw it, and expire() ends it when the polls stop. An accepted
 * one becomes Connected once a viewer greeting carries its token, and Finished when that session
 * ends. m_heldBytes must follow every change to the list or to a request's size, since makeRoom()
 * decides by it.
 */
#include "RequestStore.h"

#include <algorithm>
#include <QRandomGenerator>

namespace {

// The states that still need the server. Requests in the other states are history, which
// makeRoom() and forgetOldestEnded() may erase.
bool live(const SupportRequest& request)
{
    return request.state == RequestState::Waiting || request.state == RequestState::Accepted ||
           request.state == RequestState::Connected;
}

} // namespace

RequestStore::RequestStore(int expireAfterMs) : m_expireAfterMs(expireAfterMs) {}

QString RequestStore::newSecret()
{
    // Unguessable IDs keep one client from polling or withdrawing another's request.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray bytes(reinterpret_cast<const char*>(words), sizeof(words));
    // The 16 bytes become 22 characters once the two padding signs are dropped. The URL alphabet
    // has no "/", which accept() relies on when it joins address and token.
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

AddResult RequestStore::add(const RequestFields& fields, const QDateTime& now)
{
    const auto waiting = std::count_if(m_requests.cbegin(), m_requests.cend(), [](const SupportRequest& r) {
        return r.state == RequestState::Waiting;
    });
    if (waiting >= maxWaiting)
        return {{}, QStringLiteral("too many waiting requests")};
    SupportRequest request;
    request.id = newSecret();
    request.fields = fields;
    request.received = now;
    // Counts as a first poll, so a client that never asks still gets the full expiry time.
    request.lastPolled = now;
    // Room is made before the request is counted or appended, so a refusal here leaves the new
    // request out of both the list and the byte total.
    if (!makeRoom(request.heldBytes()))
        return {{}, QStringLiteral("too many waiting requests")};
    m_heldBytes += request.heldBytes();
    m_requests.append(request);
    return {request.id, {}};
}

const SupportRequest* RequestStore::find(const QString& id) const
{
    for (const auto& request : m_requests) {
        if (request.id == id)
            return &request;
    }
    return nullptr;
}

// The pointer leads into the list, so it must not be kept across a call that adds or erases
// requests.
const SupportRequest* RequestStore::poll(const QString& id, const QDateTime& now)
{
    SupportRequest* request = findMutable(id);
    if (request)
        request->lastPolled = now;
    return request;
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
    // Withdrawing twice succeeds without touching the state or the end time again.
    if (request->withdrawnByClient)
        return true;
    request->withdrawnByClient = true;
    // Only a waiting or accepted request ends here. A connected one just keeps the client's mark
    // until sessionEnded() finishes it, and one that has already ended keeps its outcome.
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
    case RequestState::Expired:
        break;
    }
    // May erase requests, this one included, so the pointer is not used after it.
    forgetOldestEnded();
    return true;
}

ActionResult RequestStore::accept(const QString& id, const QString& address, const QDateTime& now)
{
    SupportRequest* request = findMutable(id);
    if (!request)
        return ActionResult::failure(QStringLiteral("unknown request"));
    if (request->state != RequestState::Waiting)
        return ActionResult::failure(QStringLiteral("the request is no longer waiting"));
    // "disconnected" or an empty text would read as a refusal or as no answer on the client.
    if (address.isEmpty())
        return ActionResult::failure(QStringLiteral("connect parameters are empty"));
    if (address.size() > maxParametersLength)
        return ActionResult::failure(QStringLiteral("connect parameters are too long"));
    for (const QChar c : address) {
        if (c.isSpace() || c.category() == QChar::Other_Control || c == u'/')
            return ActionResult::failure(QStringLiteral("connect parameters hold a space, a control "
                                                        "character or a \"/\""));
    }
    // Taken out at the old size and added back at the new one, because the token and parameters
    // set in between belong to what the request holds.
    m_heldBytes -= request->heldBytes();
    request->state = RequestState::Accepted;
    request->viewerToken = newSecret();
    // The address was checked to hold no "/" and the token cannot contain one, so the text splits
    // at exactly one place.
    request->parameters = address + u'/' + request->viewerToken;
    request->answered = now;
    m_heldBytes += request->heldBytes();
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
    forgetOldestEnded();
    return ActionResult::success();
}

QString RequestStore::linkSession(int sessionId, const QString& greeting)
{
    // State and token are set together in accept(), so the state test comes first and keeps an
    // empty token, which any greeting would contain, out of the comparison. A session ID of 0
    // means not linked yet.
    for (auto& request : m_requests) {
        if (request.state == RequestState::Accepted && request.sessionId == 0 &&
            greeting.contains(request.viewerToken)) {
            request.state = RequestState::Connected;
            request.sessionId = sessionId;
            return request.id;
        }
    }
    return {};
}

void RequestStore::expire(const QDateTime& now)
{
    for (auto& request : m_requests) {
        // The limit itself counts as expired: with 60000 ms, a request last polled 59999 ms ago
        // stays and one polled 60000 ms ago goes. Accepted requests do not expire here.
        if (request.state == RequestState::Waiting && request.lastPolled.msecsTo(now) >= m_expireAfterMs) {
            request.state = RequestState::Expired;
            request.ended = now;
        }
    }
    forgetOldestEnded();
}

void RequestStore::sessionEnded(int sessionId, const QDateTime& now)
{
    for (auto& request : m_requests) {
        if (request.sessionId == sessionId && request.state == RequestState::Connected) {
            request.state = RequestState::Finished;
            request.ended = now;
        }
    }
    forgetOldestEnded();
}

void RequestStore::setOperators(int count)
{
    m_operators = std::clamp(count, 0, maxOperators);
}

// Erases ended requests from the front until one more request of this size fits. With 5000 kept,
// one is erased to leave 4999. The search resumes where the last erase left off, as everything
// before that point is live. On failure the ended requests erased so far stay erased.
bool RequestStore::makeRoom(qsizetype bytes)
{
    auto it = m_requests.begin();
    while (m_requests.size() >= maxKept || m_heldBytes + bytes > maxHeldBytes) {
        it = std::find_if(it, m_requests.end(), [](const SupportRequest& r) { return !live(r); });
        if (it == m_requests.end())
            return false;
        m_heldBytes -= it->heldBytes();
        it = m_requests.erase(it);
    }
    return true;
}

// Oldest means received first, not ended first, since the list is in order of arrival. With 203
// ended requests the first three of them go. The search needs no end check, because the count says
// that an ended one is still ahead.
void RequestStore::forgetOldestEnded()
{
    auto ended = std::count_if(m_requests.cbegin(), m_requests.cend(),
                               [](const SupportRequest& r) { return !live(r); });
    auto it = m_requests.begin();
    while (ended > maxEndedKept) {
        it = std::find_if(it, m_requests.end(), [](const SupportRequest& r) { return !live(r); });
        m_heldBytes -= it->heldBytes();
        it = m_requests.erase(it);
        --ended;
    }
}
