#include "platform/SignalPipe_linux.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// What the handler reaches, hence process-wide: the pipe, the handlers it replaced, and whether a signal
// is already waiting to be read (a signal that comes again meanwhile is one the subscribers will see,
// as the kernel merges pending signals; so the pipe never fills).
int s_pipe[2] = {-1, -1};
struct sigaction s_previous[NSIG] = {};
std::atomic<bool> s_pending[NSIG] = {};

void onSignal(int signal, siginfo_t* info, void* context)
{
    const int saved = errno;
    if (!s_pending[signal].exchange(true)) {
        const unsigned char number = static_cast<unsigned char>(signal);
        [[maybe_unused]] const ssize_t written = write(s_pipe[1], &number, 1);
    }
    errno = saved;
    const struct sigaction& previous = s_previous[signal];
    if ((previous.sa_flags & SA_SIGINFO) != 0) {
        if (previous.sa_sigaction != nullptr)
            previous.sa_sigaction(signal, info, context);
    } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
    }
}

} // namespace

SignalPipe& SignalPipe::instance()
{
    static QPointer<SignalPipe> pipe;
    if (pipe.isNull())
        pipe = new SignalPipe;
    return *pipe;
}

SignalPipe::SignalPipe() : QObject(QCoreApplication::instance())
{
    if (s_pipe[0] < 0 && pipe2(s_pipe, O_NONBLOCK | O_CLOEXEC) != 0)
        return;
    m_notifier = new QSocketNotifier(s_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { dispatch(); });
}

// The handlers stay, writing to a pipe nobody reads: a signal may come at any moment until the end.
SignalPipe::~SignalPipe() = default;

void SignalPipe::subscribe(int signal, QObject* context, std::function<void()> onSignal)
{
    if (!subscribed(signal)) {
        struct sigaction action = {};
        action.sa_sigaction = ::onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigaction(signal, &action, &s_previous[signal]);
    }
    m_subscribers.push_back({signal, context, std::move(onSignal)});
}

void SignalPipe::unsubscribe(int signal, const QObject* context)
{
    std::erase_if(m_subscribers, [&](const Subscriber& subscriber) {
        return subscriber.signal == signal && (subscriber.context == context || subscriber.context.isNull());
    });
    if (!subscribed(signal))
        sigaction(signal, &s_previous[signal], nullptr);
}

bool SignalPipe::subscribed(int signal) const
{
    return std::any_of(m_subscribers.cbegin(), m_subscribers.cend(),
                       [signal](const Subscriber& subscriber) { return subscriber.signal == signal; });
}

void SignalPipe::dispatch()
{
    unsigned char numbers[64];
    ssize_t count = 0;
    while ((count = read(s_pipe[0], numbers, sizeof numbers)) > 0) {
        for (ssize_t i = 0; i < count; ++i) {
            const int signal = numbers[i];
            s_pending[signal] = false;
            // A subscriber may subscribe or unsubscribe as it is called.
            const std::vector<Subscriber> subscribers = m_subscribers;
            for (const Subscriber& subscriber : subscribers) {
                if (subscriber.signal == signal && !subscriber.context.isNull())
                    subscriber.onSignal();
            }
        }
    }
}
