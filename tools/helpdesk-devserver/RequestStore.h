#pragma once

#include "ActionResult.h"
#include "SupportRequest.h"

#include <optional>
#include <QList>

// Every request this process has seen, in the order received, and the operators on duty. Kept in
// memory only: a restarted server starts empty, and clients still polling an old ID get "unknown".
class RequestStore
{
public:
    // Bounds what an unauthenticated client can make the server hold.
    static constexpr int maxWaiting = 1000;
    static constexpr int maxKept = 5000;
    static constexpr int maxOperators = 999;

    std::optional<QString> add(const RequestFields& fields, const QDateTime& now);
    const SupportRequest* find(const QString& id) const;
    const QList<SupportRequest>& requests() const { return m_requests; }

    bool withdraw(const QString& id, const QDateTime& now);
    ActionResult accept(const QString& id, const QString& parameters, const QDateTime& now);
    ActionResult refuse(const QString& id, const QDateTime& now);

    // Links a new viewer session to the oldest accepted request still without one; returns its ID.
    QString linkSession(int sessionId);
    void sessionEnded(int sessionId, const QDateTime& now);

    int operators() const { return m_operators; }
    void setOperators(int count);

private:
    SupportRequest* findMutable(const QString& id);
    void dropOldHistory();
    static QString newId();

    QList<SupportRequest> m_requests;
    int m_operators = 0;
};
