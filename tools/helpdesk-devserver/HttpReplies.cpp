#include "HttpReplies.h"

#include <QJsonDocument>
#include <QStringEncoder>

namespace {

void addHardening(QHttpServerResponse& response)
{
    response.addHeader("Cache-Control", "no-store");
    response.addHeader("X-Content-Type-Options", "nosniff");
}

} // namespace

QHttpServerResponse HttpReplies::script(const QString& text)
{
    QStringEncoder encoder("windows-1250");
    QByteArray bytes = encoder.encode(text);
    // The encoder marks a character it cannot encode with 0x1A; "?" is the conventional stand-in.
    bytes.replace('\x1a', '?');
    QHttpServerResponse response("text/html; charset=windows-1250", bytes);
    addHardening(response);
    return response;
}

QHttpServerResponse HttpReplies::scriptError(QHttpServerResponse::StatusCode status, const QString& message)
{
    const QString html =
        QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>"
                       "</head><body><p>%1: %2</p></body></html>\n")
            .arg(int(status))
            .arg(message.toHtmlEscaped());
    QHttpServerResponse response("text/html; charset=utf-8", html.toUtf8(), status);
    addHardening(response);
    return response;
}

QHttpServerResponse HttpReplies::page(const QByteArray& utf8Html)
{
    QHttpServerResponse response("text/html; charset=utf-8", utf8Html);
    addHardening(response);
    // The console has no scripts and no foreign resources; this keeps an escaping slip harmless.
    response.addHeader(
        "Content-Security-Policy",
        "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; frame-ancestors 'none'");
    response.addHeader("X-Frame-Options", "DENY");
    return response;
}

QHttpServerResponse HttpReplies::plain(QHttpServerResponse::StatusCode status, const QString& message)
{
    QHttpServerResponse response("text/plain; charset=utf-8", (message + u'\n').toUtf8(), status);
    addHardening(response);
    return response;
}

QHttpServerResponse HttpReplies::json(const QJsonObject& object, QHttpServerResponse::StatusCode status)
{
    QHttpServerResponse response("application/json", QJsonDocument(object).toJson(QJsonDocument::Indented),
                                 status);
    addHardening(response);
    return response;
}

QHttpServerResponse HttpReplies::seeOther(const QByteArray& location)
{
    QHttpServerResponse response(QHttpServerResponse::StatusCode::SeeOther);
    response.addHeader("Location", location);
    addHardening(response);
    return response;
}

QHttpServerResponse HttpReplies::unauthorized()
{
    QHttpServerResponse response("text/plain; charset=utf-8", QByteArray("operator password required\n"),
                                 QHttpServerResponse::StatusCode::Unauthorized);
    response.addHeader("WWW-Authenticate", "Basic realm=\"helpdesk devserver\", charset=\"UTF-8\"");
    addHardening(response);
    return response;
}
