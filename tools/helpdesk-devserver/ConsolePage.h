#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

class RequestStore;
class ViewerListener;

// The operator console: plain HTML forms, no scripts, refreshed by the browser every two seconds.
class ConsolePage
{
public:
    static QByteArray render(const RequestStore& store, const ViewerListener& viewer, const QString& token,
                             const QString& defaultParameters, const QDateTime& now);

    // Escapes for text and for double- or single-quoted attribute values alike.
    static QString escape(const QString& text);
    static QString duration(qint64 seconds);
};
