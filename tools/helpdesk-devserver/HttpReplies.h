#pragma once

#include <QByteArray>
#include <QHttpServerResponse>
#include <QJsonObject>
#include <QString>

// Builders for the kinds of reply the server gives.
class HttpReplies
{
public:
    // A script's answer: the text as windows-1250 bytes, unescaped; what the client reads is the body.
    static QHttpServerResponse script(const QString& text);
    // An error for a script. The page carries "<!DOCTYPE" because the client reads any non-empty add
    // reply without it as a connection ID, whatever the status.
    static QHttpServerResponse scriptError(QHttpServerResponse::StatusCode status, const QString& message);
    static QHttpServerResponse page(const QByteArray& utf8Html);
    static QHttpServerResponse plain(QHttpServerResponse::StatusCode status, const QString& message);
    static QHttpServerResponse
    json(const QJsonObject& object,
         QHttpServerResponse::StatusCode status = QHttpServerResponse::StatusCode::Ok);
    static QHttpServerResponse seeOther(const QByteArray& location);
    static QHttpServerResponse unauthorized();
};
