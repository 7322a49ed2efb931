#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

#include <optional>

// One HTTP/1.1 request as it goes on the wire.
struct HttpRequest
{
    QByteArray method; // "GET" or "POST"
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers; // sent after Host, in this order
    QByteArray body;                              // a POST's, announced by Content-Length

    // The request's bytes. Through an HTTP proxy a plain-http request names its whole URL, and carries the
    // proxy's credentials when `proxyAuthorization` is set. None when a header's name or value holds a CR,
    // LF or NUL: such a request is never sent, since it could end its head early and add headers, or a
    // request, of its own.
    std::optional<QByteArray> wireBytes(bool throughProxy = false,
                                        const QByteArray& proxyAuthorization = {}) const;
    // The request for a tunnel to the URL's host on `port`, as a proxy is asked for one: the connection
    // kept open, the credentials when `proxyAuthorization` is set.
    std::optional<QByteArray> tunnelBytes(quint16 port, const QByteArray& proxyAuthorization = {}) const;
};
