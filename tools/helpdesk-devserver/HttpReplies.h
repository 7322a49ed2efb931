#pragma once

#include "HttpResponse.h"
#include <QByteArray>
#include <QJsonObject>
#include <QString>

// Builders for the kinds of reply the server gives.
class HttpReplies
{
public:
    // A script's answer: the text as windows-1250 bytes, unescaped; what the client reads is the body.
    static HttpResponse script(const QString& text);
    // An error for a script. The page carries "<!DOCTYPE" because the client reads any non-empty add
    // reply without it as a connection ID, whatever the status.
    static HttpResponse scriptError(HttpResponse::Status status, const QString& message);
    static HttpResponse page(const QByteArray& utf8Html);
    static HttpResponse plain(HttpResponse::Status status, const QString& message);
    static HttpResponse json(const QJsonObject& object,
                             HttpResponse::Status status = HttpResponse::Status::Ok);
    static HttpResponse seeOther(const QByteArray& location);
    static HttpResponse unauthorized();
    static HttpResponse throttled(int retryAfterSeconds);
};
