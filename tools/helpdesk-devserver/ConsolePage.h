#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>

class RequestStore;
class ViewerListener;

// Which page of each long list the console shows ("/?waiting=N&history=N", counted from 0).
struct ConsolePages
{
    int waiting = 0;
    int history = 0;
};

// The operator console: plain HTML forms, no scripts, refreshed by the browser every two seconds.
// Lists are shown a page at a time and long texts cut short, so that a page stays small and quick to
// build whatever the store holds: the scripts wait while it is built.
class ConsolePage
{
public:
    static constexpr int pageRows = 50;
    static constexpr qsizetype maxCellLength = 200;

    static QByteArray render(const RequestStore& store, const ViewerListener& viewer, const QString& token,
                             const QString& defaultParameters, const ConsolePages& pages,
                             const QDateTime& now);
    static ConsolePages pagesFrom(const QUrl& url);

    // Escapes for text and for double- or single-quoted attribute values alike.
    static QString escape(const QString& text);
    static QString duration(qint64 seconds);
};
