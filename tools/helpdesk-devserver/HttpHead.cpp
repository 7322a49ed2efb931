/*
 * Parses a request head into its method, target, headers and body framing, or into a refusal. The
 * text is cut into lines, the request line is checked first, and each header is then validated,
 * stored and, where it affects framing or connection reuse, interpreted. The first violation ends
 * parsing, and the caller must look at error before using any other member.
 */
#include "HttpHead.h"

namespace {

constexpr int maxHeaders = 100;

// Starts from a fresh head, so nothing parsed before the refusal reaches the caller.
HttpHead refused(HttpResponse::Status status, const QByteArray& text)
{
    HttpHead head;
    head.error = status;
    head.errorText = text;
    return head;
}

// Accepts only visible ASCII without separators, which is what methods and header names may
// consist of. An empty text fails.
bool isToken(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7f || QByteArrayView("()<>@,;:\\\"/[]?={}").contains(c))
            return false;
    }
    return true;
}

bool hasControlOrSpace(QByteArrayView text)
{
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f)
            return true;
    }
    return false;
}

// Compares whole items, so "close" is found in "Upgrade, Close" but not in "closed". The empty
// item after a trailing comma matches no real token.
bool listHas(QByteArrayView list, QByteArrayView token)
{
    for (const QByteArray& item : list.toByteArray().split(',')) {
        if (item.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

HttpHead HttpHead::parse(QByteArrayView text)
{
    using Status = HttpResponse::Status;
    const QList<QByteArray> lines = text.toByteArray().split('\n');
    // Lines are split at the line feed and lose one carriage return here, so a bare line feed also
    // ends a line.
    const auto line = [&](qsizetype i) {
        QByteArray l = lines.at(i);
        if (l.endsWith('\r'))
            l.chop(1);
        return l;
    };

    // Splitting at every single space makes a doubled space yield an empty fourth part, which the
    // count of three then refuses.
    const QList<QByteArray> parts = line(0).split(' ');
    if (parts.size() != 3 || !isToken(parts.at(0)) || !parts.at(1).startsWith('/') ||
        hasControlOrSpace(parts.at(1)))
        return refused(Status::BadRequest, "malformed request line");
    if (!parts.at(2).startsWith("HTTP/"))
        return refused(Status::BadRequest, "malformed request line");
    if (parts.at(2) != "HTTP/1.1" && parts.at(2) != "HTTP/1.0")
        return refused(Status::VersionNotSupported, "HTTP/1.0 or 1.1 expected");

    HttpHead head;
    head.method = parts.at(0);
    head.target = parts.at(1);
    // The request line is not counted: 100 headers pass and 101 are refused.
    if (lines.size() - 1 > maxHeaders)
        return refused(Status::HeaderFieldsTooLarge, "too many headers");
    bool lengthSeen = false;
    bool encodingSeen = false;
    QByteArray connection;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray l = line(i);
        const qsizetype colon = l.indexOf(':');
        // A folded line or a blank before the colon would let readers split headers differently.
        if (colon <= 0 || !isToken(QByteArrayView(l).first(colon)))
            return refused(Status::BadRequest, "malformed header");
        const QByteArray name = l.left(colon);
        const QByteArray value = l.mid(colon + 1).trimmed();
        head.headers.append({name, value});
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            bool ok = false;
            const qint64 length = value.toLongLong(&ok);
            // The digits are limited to 18 because any such number fits into 64 bits. A second
            // Content-Length is refused even if it repeats the same value.
            if (lengthSeen || !ok || length < 0 || value.isEmpty() || value.size() > 18 ||
                value.front() == '+')
                return refused(Status::BadRequest, "bad Content-Length");
            lengthSeen = true;
            head.contentLength = length;
        } else if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) {
            // The value must be exactly one coding: "gzip, chunked" is refused too, since the body
            // would still be compressed after the chunks are joined.
            if (encodingSeen || value.compare("chunked", Qt::CaseInsensitive) != 0)
                return refused(Status::NotImplemented, "only chunked transfer coding is understood");
            encodingSeen = true;
            head.chunked = true;
        } else if (name.compare("Connection", Qt::CaseInsensitive) == 0) {
            // Repeated Connection headers are joined into one list, the comma keeping the last
            // item of one apart from the first of the next.
            connection += value + ',';
        } else if (name.compare("Expect", Qt::CaseInsensitive) == 0) {
            head.expectContinue = value.compare("100-continue", Qt::CaseInsensitive) == 0;
        }
    }
    // Checked after the loop because the two headers may come in either order.
    if (lengthSeen && encodingSeen)
        return refused(Status::BadRequest, "both Content-Length and Transfer-Encoding");
    // HTTP/1.1 connections persist unless the client says "close"; HTTP/1.0 ones end unless it
    // asks for "keep-alive".
    head.keepAlive =
        parts.at(2) == "HTTP/1.1" ? !listHas(connection, "close") : listHas(connection, "keep-alive");
    return head;
}
