#pragma once

#include "http/HttpRequest.h"
#include "http/HttpTransfer.h"

#include <QByteArray>
#include <QEventLoop>
#include <QNetworkProxy>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>

class ExchangeInputGate;
class HelpdeskNetwork;

// How one exchange ended, with what arrived.
struct ExchangeOutcome
{
    enum class End
    {
        Complete,         // the body was read to its end, whatever the status
        FailedBeforeHead, // no final response head: not resolved, refused, timed out, closed before it
        FailedAfterHead,  // the body broke off or stalled, or the answer cannot be used; `body` holds what
                          // arrived
        Oversize,         // the body passed the size limit
        Abandoned,        // the application is quitting, or the user's input ended the wait
    };

    End end = End::FailedBeforeHead;
    int status = 0; // the final response's HTTP status; 0 when none was read
    QByteArray body;
    QString errorText;     // why no answer came, for the user; empty when a bound passed
    int timedOutAfter = 0; // set instead of errorText when no head came within a bound: the bound in ms
    QString cause;         // why it failed, in the catalogue's words, for the log; empty unless it failed
};

// One HTTP exchange with the helpdesk server, on a connection of its own (Connection: close), bounded by
// the network's no-progress and overall time-outs, and followed through redirects on the same host only.
// Interim answers (1xx) are skipped. Each exchange owns its connection and body, so exchanges running at
// once do not disturb each other; all of it runs on the calling thread's event loop, but for the proxy
// look-up, which the exchange waits for within its bounds as for any other step.
class SynchronousExchange
{
public:
    static constexpr qint64 MaxBodySize = 8 * 1024 * 1024;
    static constexpr int MaxRedirects = 50;

    struct Request
    {
        QUrl url;
        QByteArray userAgent;
        bool post = false;
        QByteArray formBody;    // sent as application/x-www-form-urlencoded when `post`
        int stallTimeoutMs = 0; // 0: the network's no-progress bound
    };

    // Waits in a local event loop: timers, network and other events go on, so handlers may nest inside
    // it. User input waits for the end, except what `gate` lets through, which ends the exchange.
    static ExchangeOutcome run(HelpdeskNetwork& network, const Request& request,
                               ExchangeInputGate* gate = nullptr);

    // Returns at once; `done` runs from the event loop with the outcome, unless `context` is gone or the
    // application is closing down by then.
    static void start(HelpdeskNetwork& network, const Request& request, QObject* context,
                      std::function<void(const ExchangeOutcome&)> done);

private:
    explicit SynchronousExchange(HelpdeskNetwork& network, int stallTimeoutMs);
    ~SynchronousExchange();

    void begin(const Request& request);
    void startHop();
    void connectThrough(const QNetworkProxy& proxy);
    void wait(ExchangeInputGate* gate);
    void ended();
    void onHopEnd();
    void onRedirect();
    void failAs(ExchangeOutcome::End end, const QString& cause);
    void failOnTransfer();
    bool headSeen() const;
    ExchangeOutcome outcome() const;

    QObject m_context; // ends every connection of this exchange with it
    QEventLoop m_loop;
    QTimer m_stallTimer;
    QTimer m_overallTimer;
    HelpdeskNetwork& m_network;
    QByteArray m_userAgent;
    HttpRequest m_request; // of the current hop
    QPointer<HttpTransfer> m_transfer;
    int m_redirects = 0;
    std::function<void()> m_onEnd; // set for an exchange that nobody waits for
    bool m_ended = false;
    bool m_failed = false;
    ExchangeOutcome::End m_failure = ExchangeOutcome::End::FailedBeforeHead;
    QString m_cause;
    int m_timedOutAfter = 0;
};
