#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

// One request as the test server received it.
struct TestHttpRequest
{
    QByteArray raw;    // request line, headers and body, byte for byte
    QByteArray method; // "GET", "POST"
    QByteArray target; // as in the request line: "/path?query", or "http://host/path?query" through a proxy
    QByteArray version;
    QList<QPair<QByteArray, QByteArray>> headers; // in order, names as sent
    QByteArray body;

    // The target without scheme and host: "/path?query".
    QByteArray pathAndQuery() const;
    // The path alone, without the query.
    QByteArray path() const;
    // The first header of that name (case-insensitive); empty when absent.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    // The request line and header lines without the body, for messages.
    QByteArray head() const;

    // Parses one complete request from the start of `buffer`. Returns the number of bytes it took, or
    // 0 while the request is still incomplete.
    static qsizetype parse(const QByteArray& buffer, TestHttpRequest& out);
};
