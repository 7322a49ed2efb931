#include "SessionEndWatch.h"

#include "platform/SignalPipe_linux.h"

#include <csignal>
#include <cstdio>

namespace {

// Requests to end: the session's (SIGTERM, SIGHUP when the terminal goes) and Ctrl+C in a terminal.
constexpr int EndSignals[] = {SIGTERM, SIGHUP, SIGINT};

// Qt's message handler is a plain function: it finds the watch here.
SessionEndWatch* s_watch = nullptr;
QtMessageHandler s_previousHandler = nullptr;

// Qt's X11 support ends the program with exit(1) right after this warning, from inside its own event
// processing: the last moment the program has to withdraw its request.
void watchDisplayLoss(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (s_previousHandler)
        s_previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(message));
    static bool lost = false;
    if (type == QtWarningMsg && !lost && s_watch &&
        message.startsWith(QLatin1String("The X11 connection broke"))) {
        lost = true;
        emit s_watch->ending(true);
    }
}

} // namespace

void SessionEndWatch::watchPlatform()
{
    s_watch = this;
    for (const int signal : EndSignals)
        SignalPipe::instance().subscribe(signal, this, [this] { emit ending(false); });
    s_previousHandler = qInstallMessageHandler(watchDisplayLoss);
}

void SessionEndWatch::unwatchPlatform()
{
    qInstallMessageHandler(s_previousHandler);
    for (const int signal : EndSignals)
        SignalPipe::instance().unsubscribe(signal, this);
    s_watch = nullptr;
}
