/*
 * Splits the bytes of an HTTP request into fields and answers questions about them. parse is meant
 * to be called again on a growing buffer until it reports bytes taken.
 */
#include "TestHttpRequest.h"

QByteArray TestHttpRequest::pathAndQuery() const
{
    const qsizetype scheme = target.indexOf("://");
    if (scheme < 0)
        return target;
    // Starting behind the three characters of "://" finds the slash that ends the host. A target
    // with a host but no slash means the root.
    const qsizetype slash = target.indexOf('/', scheme + 3);
    return slash < 0 ? QByteArray("/") : target.mid(slash);
}

QByteArray TestHttpRequest::path() const
{
    const QByteArray whole = pathAndQuery();
    const qsizetype query = whole.indexOf('?');
    return query < 0 ? whole : whole.left(query);
}

QByteArray TestHttpRequest::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

bool TestHttpRequest::hasHeader(const QByteArray& name) const
{
    for (const auto& header : headers)
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QByteArray TestHttpRequest::head() const
{
    const qsizetype end = raw.indexOf("\r\n\r\n");
    return end < 0 ? raw : raw.left(end);
}

// out is written only once the whole request is there; a return of 0 leaves it as it was.
qsizetype TestHttpRequest::parse(const QByteArray& buffer, TestHttpRequest& out)
{
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return 0;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    TestHttpRequest request;
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    request.version = requestLine.value(2);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // The first colon divides the line, so a value such as a:8080 keeps its own. Trimming also
        // removes the carriage return that the split leaves.
        const qsizetype colon = lines.at(i).indexOf(':');
        if (colon > 0)
            request.headers.append({lines.at(i).left(colon), lines.at(i).mid(colon + 1).trimmed()});
    }
    const qsizetype bodyStart = headEnd + 4;
    // A missing Content-Length reads as 0, a request without a body. With the head ending at 50
    // and a length of 10, the body starts at 54 and 64 bytes are needed.
    const qsizetype length = request.header("Content-Length").toLongLong();
    if (buffer.size() < bodyStart + length)
        return 0;
    request.body = buffer.mid(bodyStart, length);
    request.raw = buffer.left(bodyStart + length);
    out = request;
    return bodyStart + length;
}
