#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

class RequestStore;
class ViewerListener;

// The server's whole state for scripts and tests.
class StateJson
{
public:
    static QJsonObject render(const RequestStore& store, const ViewerListener& viewer, const QString& token,
                              const QString& defaultParameters, qint64 scriptExchanges, const QDateTime& now);
};
