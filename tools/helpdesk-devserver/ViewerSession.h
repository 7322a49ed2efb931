#pragma once

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QTcpSocket>

// One connection of a remote-control server to the viewer stand-in.
struct ViewerSession
{
    int id = 0;
    QPointer<QTcpSocket> socket; // null once the connection has closed
    QString peer;
    QDateTime started;
    QDateTime ended;
    QString greeting; // the peer's first line, if it sent one
    bool greetingDone = false;
    QString requestId;

    bool live() const { return !ended.isValid(); }
};
