#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

// What the test server answers to a request, and how it misbehaves while doing so.
struct TestHttpResponse
{
    enum class Behaviour
    {
        Answer,       // the whole response, then the connection is closed
        Stall,        // accept the request and never answer
        StallMidBody, // the head and `cutAfter` bytes of the body, then nothing more
        ResetMidBody, // the head and `cutAfter` bytes of the body, then a TCP reset
        CloseMidBody, // the head and `cutAfter` bytes of the body, then an orderly close
        // The head and `cutAfter` bytes of the body, then the TCP connection closes (a FIN) without TLS's
        // close_notify, as an attacker on the way could cut it; over plain http as CloseMidBody.
        DropMidBody,
        ResetAtOnce, // a TCP reset instead of any answer
        // The whole response as soon as the connection is accepted, before any request byte is read;
        // the connection closes once the request has arrived.
        AnswerOnConnect,
    };

    int status = 200;
    QByteArray reason; // empty: the usual phrase for the status
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool contentLength = true; // without it the body ends when the connection closes
    Behaviour behaviour = Behaviour::Answer;
    qsizetype cutAfter = 0;
    int resetDelayMs = 250; // ResetMidBody, DropMidBody: time the client gets to take the bytes first
    int chunkSize = 0;      // with chunkDelayMs: the body goes out in pieces of this size
    int chunkDelayMs = 0;   // pause before each piece of the body
    // When set, these bytes go out verbatim instead of the head and body (in pieces as the body would,
    // cut after `cutAfter` bytes by the *MidBody behaviours): for answers no head builder would write.
    QByteArray raw;
    int dripEveryMs = 0; // when set, after the response one more byte every so often, until the client goes

    TestHttpResponse withHeader(const QByteArray& name, const QByteArray& value) const
    {
        TestHttpResponse response = *this;
        response.headers.append(qMakePair(name, value));
        return response;
    }

    static TestHttpResponse ok(const QByteArray& body)
    {
        TestHttpResponse response;
        response.body = body;
        return response;
    }
    static TestHttpResponse withStatus(int status, const QByteArray& body)
    {
        TestHttpResponse response = ok(body);
        response.status = status;
        return response;
    }
    static TestHttpResponse html(int status, const QByteArray& page)
    {
        TestHttpResponse response = withStatus(status, page);
        return response.withHeader("Content-Type", "text/html; charset=windows-1250");
    }
    static TestHttpResponse redirect(const QByteArray& location, int status = 302)
    {
        TestHttpResponse response = withStatus(status, {});
        return response.withHeader("Location", location);
    }
    static TestHttpResponse misbehaving(Behaviour behaviour, const QByteArray& body = {},
                                        qsizetype cutAfter = 0)
    {
        TestHttpResponse response = ok(body);
        response.behaviour = behaviour;
        response.cutAfter = cutAfter;
        return response;
    }
};
