#pragma once

#include "ActionResult.h"
#include "SupportRequest.h"

#include <QList>

struct AddResult
{
    QString id;    // empty when refused
    QString error; // why it was refused
};

// Every request this process has seen, in the order received, and the operators on duty. Kept in
// memory only: a restarted server starts empty, and clients still polling an old ID get "unknown".
class RequestStore
{
public:
    // Bounds what an unauthenticated client can make the server hold: the oldest ended requests make
    // room for new ones, and a request is refused when live ones alone fill the store.
    static constexpr int maxWaiting = 1000;
    static constexpr int maxKept = 5000;
    // Ended requests are history only, and the console shows them in pages: the newest ones suffice,
    // and a server left running for days keeps a steady size.
    static constexpr int maxEndedKept = 200;
    static constexpr qsizetype maxFieldLength = 1024;
    static constexpr qsizetype maxHeldBytes = 2 * 1024 * 1024;
    static constexpr qsizetype maxParametersLength = 256;
    static constexpr int maxOperators = 999;

    // Waiting requests nobody asked about for this long expire.
    explicit RequestStore(int expireAfterMs);

    AddResult add(const RequestFields& fields, const QDateTime& now);
    const SupportRequest* find(const QString& id) const;
    // Finds a request its client asks about, which keeps it from expiring.
    const SupportRequest* poll(const QString& id, const QDateTime& now);
    const QList<SupportRequest>& requests() const { return m_requests; }
    qsizetype heldBytes() const { return m_heldBytes; }

    bool withdraw(const QString& id, const QDateTime& now);
    // Hands out "ADDRESS/TOKEN": the token identifies the remote-control server's viewer connection.
    ActionResult accept(const QString& id, const QString& address, const QDateTime& now);
    ActionResult refuse(const QString& id, const QDateTime& now);
    void expire(const QDateTime& now);

    // Links a viewer session to the accepted request whose live token its greeting carries; returns
    // that request's ID, or an empty text when the greeting carries none.
    QString linkSession(int sessionId, const QString& greeting);
    void sessionEnded(int sessionId, const QDateTime& now);

    int operators() const { return m_operators; }
    void setOperators(int count);

    // 128 bits from the system generator, base64url: cannot be guessed, safe in a query unescaped.
    static QString newSecret();

private:
    SupportRequest* findMutable(const QString& id);
    bool makeRoom(qsizetype bytes);
    void forgetOldestEnded();

    QList<SupportRequest> m_requests;
    qsizetype m_heldBytes = 0;
    int m_expireAfterMs;
    int m_operators = 0;
};
