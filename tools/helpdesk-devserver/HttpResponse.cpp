/*
 * Turns a finished reply into the bytes that go on the wire: serialized() writes the status line
 * with the text from reason(), then the headers, an empty line and the body.
 */
#include "HttpResponse.h"

// The switch has no default, so a compiler that checks enum switches can point out a status added
// without its text; a value outside the enum ends at "Unknown".
QByteArray HttpResponse::reason(Status status)
{
    switch (status) {
    case Status::Ok:
        return "OK";
    case Status::SeeOther:
        return "See Other";
    case Status::BadRequest:
        return "Bad Request";
    case Status::Unauthorized:
        return "Unauthorized";
    case Status::Forbidden:
        return "Forbidden";
    case Status::NotFound:
        return "Not Found";
    case Status::MethodNotAllowed:
        return "Method Not Allowed";
    case Status::RequestTimeout:
        return "Request Timeout";
    case Status::Conflict:
        return "Conflict";
    case Status::PayloadTooLarge:
        return "Payload Too Large";
    case Status::TooManyRequests:
        return "Too Many Requests";
    case Status::HeaderFieldsTooLarge:
        return "Request Header Fields Too Large";
    case Status::NotImplemented:
        return "Not Implemented";
    case Status::ServiceUnavailable:
        return "Service Unavailable";
    case Status::VersionNotSupported:
        return "HTTP Version Not Supported";
    }
    return "Unknown";
}

QByteArray HttpResponse::serialized(bool closeAfter) const
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(int(status)) + ' ' + reason(status) + "\r\n";
    if (!contentType.isEmpty())
        out += "Content-Type: " + contentType + "\r\n";
    // Counted in bytes and written as 0 for an empty body too, so that on a connection kept open
    // the client knows where this reply ends.
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    for (const auto& header : headers)
        out += header.first + ": " + header.second + "\r\n";
    if (closeAfter)
        out += "Connection: close\r\n";
    return out + "\r\n" + body;
}
