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
};

// One support request as the workstation submitted it, and what became of it.
struct SupportRequest
{
    QString id;
    RequestFields fields; // the nine submitted fields, in submission order
    QDateTime received;
    RequestState state = RequestState::Waiting;
    QString parameters; // connect parameters given on acceptance
    QDateTime answered;
    QDateTime ended;
    bool withdrawnByClient = false;
    int sessionId = 0; // 0: no viewer session linked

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
        }
        return {};
    }
};
