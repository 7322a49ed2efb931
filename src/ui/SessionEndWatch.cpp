#include "SessionEndWatch.h"

#include <QGuiApplication>
#include <QSessionManager>

SessionEndWatch::SessionEndWatch(QObject* parent) : QObject(parent)
{
    // Logout or shutdown; on Windows also WM_QUERYENDSESSION. The session manager waits for no question.
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager&) { emit ending(false); });
    watchPlatform();
}

SessionEndWatch::~SessionEndWatch()
{
    unwatchPlatform();
}
