#pragma once

#include "HttpRequest.h"

#include <QByteArray>

// A reply as the routes build it; the connection adds the framing headers when it writes it.
struct HttpResponse
{
    enum class Status
    {
        Ok = 200,
        SeeOther = 303,
        BadRequest = 400,
        Unauthorized = 401,
        Forbidden = 403,
        NotFound = 404,
        MethodNotAllowed = 405,
        RequestTimeout = 408,
        Conflict = 409,
        PayloadTooLarge = 413,
        TooManyRequests = 429,
        HeaderFieldsTooLarge = 431,
        NotImplemented = 501,
        ServiceUnavailable = 503,
        VersionNotSupported = 505,
    };

    Status status = Status::Ok;
    QByteArray contentType;
    QByteArray body;
    HttpHeaders headers;

    void addHeader(const QByteArray& name, const QByteArray& value) { headers.append({name, value}); }
    // Status line, headers with Content-Length, and the body.
    QByteArray serialized(bool closeAfter) const;
    static QByteArray reason(Status status);
};
