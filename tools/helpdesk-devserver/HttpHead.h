#pragma once

#include "HttpResponse.h"

#include <optional>
#include <QByteArray>
#include <QByteArrayView>

// The request line and headers of one request, and how its body is framed.
struct HttpHead
{
    QByteArray method;
    QByteArray target;
    HttpHeaders headers;
    qint64 contentLength = 0;
    bool chunked = false;
    bool keepAlive = true;
    bool expectContinue = false;
    std::optional<HttpResponse::Status> error; // set when the head is refused
    QByteArray errorText;

    // Reads a head without its closing empty line. Anything ambiguous about the body's length is
    // refused, so that no two readers of the same bytes could disagree about where a request ends.
    static HttpHead parse(QByteArrayView text);
};
