#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QUrl>

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// One complete request as the connection read it; the body is whole and within the server's bound.
struct HttpRequest
{
    QByteArray method;
    QUrl url; // http://localhost plus the request target
    HttpHeaders headers;
    QByteArray body;
    QHostAddress peer;

    bool isGet() const { return method == "GET"; }
    bool isPost() const { return method == "POST"; }

    // The first header of that name (names ignore case), trimmed; empty when absent.
    QByteArray header(const QByteArray& name) const
    {
        for (const auto& header : headers) {
            if (header.first.compare(name, Qt::CaseInsensitive) == 0)
                return header.second.trimmed();
        }
        return {};
    }
};
