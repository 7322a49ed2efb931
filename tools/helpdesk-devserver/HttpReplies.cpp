/*
 * Builds the kinds of HTTP response the server sends, each with its content type and a shared set
 * of headers. Script replies are encoded as windows-1250 for the workstation program, whereas the
 * other bodies are UTF-8 or plain ASCII. The functions keep no state, and sending the result is
 * left to the caller.
 */
#include "HttpReplies.h"

#include <QJsonDocument>

#include <QStringEncoder>

namespace {

// Replies change with each request, so no cache may keep them, and a browser must not guess a type
// other than the declared one. A new kind of reply has to call this itself.
void addHardening(HttpResponse& response)
{
    response.addHeader("Cache-Control", "no-store");
    response.addHeader("X-Content-Type-Options", "nosniff");
}

} // namespace

HttpResponse HttpReplies::script(const QString& text)
{
    QStringEncoder encoder("windows-1250");
    QByteArray bytes = encoder.encode(text);
    // The encoder marks a character it cannot encode with 0x1A; "?" is the conventional stand-in.
    bytes.replace('\x1a', '?');
    HttpResponse response{HttpResponse::Status::Ok, "text/html; charset=windows-1250", bytes, {}};
    addHardening(response);
    return response;
}

// The doctype matters to the client, which would otherwise read an error reply to an add request
// as a connection ID.
HttpResponse HttpReplies::scriptError(HttpResponse::Status status, const QString& message)
{
    // The number fills both %1 places, in the title and the paragraph. The message goes in last,
    // so a "%1" within it stays as it is, and it is escaped because it may quote input.
    const QString html =
        QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>"
                       "</head><body><p>%1: %2</p></body></html>\n")
            .arg(int(status))
            .arg(message.toHtmlEscaped());
    HttpResponse response{status, "text/html; charset=utf-8", html.toUtf8(), {}};
    addHardening(response);
    return response;
}

// The HTML is sent as given, so whoever builds it must already have escaped the values in it.
HttpResponse HttpReplies::page(const QByteArray& utf8Html)
{
    HttpResponse response{HttpResponse::Status::Ok, "text/html; charset=utf-8", utf8Html, {}};
    addHardening(response);
    // The console has no scripts and no foreign resources; this keeps an escaping slip harmless.
    response.addHeader(
        "Content-Security-Policy",
        "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; frame-ancestors 'none'");
    response.addHeader("X-Frame-Options", "DENY");
    return response;
}

HttpResponse HttpReplies::plain(HttpResponse::Status status, const QString& message)
{
    HttpResponse response{status, "text/plain; charset=utf-8", (message + u'\n').toUtf8(), {}};
    addHardening(response);
    return response;
}

HttpResponse HttpReplies::json(const QJsonObject& object, HttpResponse::Status status)
{
    HttpResponse response{
        status, "application/json", QJsonDocument(object).toJson(QJsonDocument::Indented), {}};
    addHardening(response);
    return response;
}

// A 303 makes the browser fetch the location with GET, so reloading the page it lands on does not
// repeat the form post.
HttpResponse HttpReplies::seeOther(const QByteArray& location)
{
    HttpResponse response{HttpResponse::Status::SeeOther, {}, {}, {}};
    response.addHeader("Location", location);
    addHardening(response);
    return response;
}

HttpResponse HttpReplies::unauthorized()
{
    HttpResponse response{HttpResponse::Status::Unauthorized,
                          "text/plain; charset=utf-8",
                          QByteArray("operator password required\n"),
                          {}};
    // This header makes a browser ask for a name and password; the charset tells it to send them
    // as UTF-8, which matters for passwords outside ASCII.
    response.addHeader("WWW-Authenticate", "Basic realm=\"helpdesk devserver\", charset=\"UTF-8\"");
    addHardening(response);
    return response;
}

HttpResponse HttpReplies::throttled(int retryAfterSeconds)
{
    HttpResponse response{HttpResponse::Status::TooManyRequests,
                          "text/plain; charset=utf-8",
                          QByteArray("too many wrong passwords from your address: wait a moment\n"),
                          {}};
    // At least one second is announced: a remaining wait of 400 ms, cut to 0 whole seconds by a
    // caller, would otherwise invite an immediate retry.
    response.addHeader("Retry-After", QByteArray::number(std::max(1, retryAfterSeconds)));
    addHardening(response);
    return response;
}
