#include "SessionEndWatch.h"

#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A signal handler may only write to a descriptor; the event loop reads the other end.
int s_signalSocket[2] = {-1, -1};
SessionEndWatch* s_watch = nullptr;
QSocketNotifier* s_notifier = nullptr;
QtMessageHandler s_previousHandler = nullptr;

void onEndSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(s_signalSocket[1], &byte, 1);
}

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
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s_signalSocket) != 0)
        return;
    s_notifier = new QSocketNotifier(s_signalSocket[0], QSocketNotifier::Read, this);
    connect(s_notifier, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        [[maybe_unused]] const ssize_t read = ::read(s_signalSocket[0], &byte, 1);
        emit ending(false);
    });
    struct sigaction action = {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    s_previousHandler = qInstallMessageHandler(watchDisplayLoss);
}

void SessionEndWatch::unwatchPlatform()
{
    qInstallMessageHandler(s_previousHandler);
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    delete s_notifier;
    s_notifier = nullptr;
    for (int& end : s_signalSocket) {
        if (end >= 0)
            ::close(end);
        end = -1;
    }
    s_watch = nullptr;
}
