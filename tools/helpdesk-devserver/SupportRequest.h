#pragma once

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

using RequestFields = QList<QPair<QString, QString>>;

enum class RequestState
{
    Waiting,   // nobody has answered yet
    Accepted,  // parameters handed out, the remote-control server has not connected yet
    Connected, // a viewer session belongs to it
    Finished,  // its session ended, or the client withdrew it after acceptance
    Refused,
    Withdrawn, // the client withdrew it before any answer
    Expired,   // waiting, but its client stopped asking about it
};

// One support request as the workstation submitted it, and what became of it.
struct SupportRequest
{
    QString id;
    RequestFields fields; // the nine submitted fields, in submission order
    QDateTime received;
    RequestState state = RequestState::Waiting;
    QDateTime lastPolled; // when its client last asked about it (or sent it)
    QString parameters;   // connect parameters given on acceptance, ending in the viewer token
    QString viewerToken;  // links the remote-control server's viewer connection to this request
    QDateTime answered;
    QDateTime ended;
    bool withdrawnByClient = false;
    int sessionId = 0; // 0: no viewer session linked

    // What it holds in memory, roughly; the store bounds the sum of these.
    qsizetype heldBytes() const
    {
        qsizetype chars = id.size() + parameters.size() + viewerToken.size();
        for (const auto& f : fields)
            chars += f.first.size() + f.second.size();
        return chars * qsizetype(sizeof(QChar)) + qsizetype(sizeof(SupportRequest));
    }

    QString field(const QString& name) const
    {
        for (const auto& f : fields) {
            if (f.first == name)
                return f.second;
        }
        return {};
    }

    static QStringList fieldNames()
    {
        return {QStringLiteral("ip"),      QStringLiteral("jmeno"),  QStringLiteral("firma"),
                QStringLiteral("jazyk"),   QStringLiteral("verze"),  QStringLiteral("organizace"),
                QStringLiteral("licence"), QStringLiteral("system"), QStringLiteral("poznamka")};
    }

    static QString stateName(RequestState state)
    {
        switch (state) {
        case RequestState::Waiting:
            return QStringLiteral("waiting");
        case RequestState::Accepted:
            return QStringLiteral("accepted");
        case RequestState::Connected:
            return QStringLiteral("connected");
        case RequestState::Finished:
            return QStringLiteral("finished");
        case RequestState::Refused:
            return QStringLiteral("refused");
        case RequestState::Withdrawn:
            return QStringLiteral("withdrawn");
        case RequestState::Expired:
            return QStringLiteral("expired");
        }
        return {};
    }
};
