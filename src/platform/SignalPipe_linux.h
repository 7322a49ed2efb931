#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QSocketNotifier;

// How the program learns of POSIX signals: one handler, which does nothing but write the signal's number
// to one pipe (the only kind of work a signal handler may do), and on the event loop a call to each
// subscriber to that signal. One per process, since a signal's handler belongs to the whole process and
// must find the pipe without any object; it lives as long as the application object.
class SignalPipe : public QObject
{
public:
    static SignalPipe& instance();

    // Calls onSignal from the event loop after signal arrives, until unsubscribed or context is destroyed.
    // The first subscription to a signal installs the handler (its interrupted calls restarted), which
    // passes the signal on to the handler that was there before.
    void subscribe(int signal, QObject* context, std::function<void()> onSignal);
    // When signal has no subscriber left, the handler there was before is back.
    void unsubscribe(int signal, const QObject* context);

private:
    struct Subscriber
    {
        int signal = 0;
        QPointer<QObject> context;
        std::function<void()> onSignal;
    };

    SignalPipe();
    ~SignalPipe() override;
    void dispatch();
    bool subscribed(int signal) const;

    QSocketNotifier* m_notifier = nullptr;
    std::vector<Subscriber> m_subscribers;
};
