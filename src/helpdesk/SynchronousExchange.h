#pragma once

#include <QByteArray>
#include <QEventLoop>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslError>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>

class ExchangeInputGate;
class HelpdeskNetwork;
class QNetworkAccessManager;
class QNetworkReply;

// How one exchange ended, with what arrived.
struct ExchangeOutcome
{
    enum class End
    {
        Complete,         // the body was read to its end, whatever the status
        FailedBeforeHead, // no response head: not resolved, refused, timed out, reset before the head
        FailedAfterHead,  // the body broke off or stalled, or the answer cannot be used; `body` holds what
                          // arrived
        Oversize,         // the body passed the size limit
        Abandoned,        // the application is quitting, or the user's input ended the wait
    };

    End end = End::FailedBeforeHead;
    int status = 0; // the final response's HTTP status; 0 when none was read
    QByteArray body;
    QString errorText;     // what went wrong before the head, in the system's words, for the user
    int timedOutAfter = 0; // set instead of errorText when no head came within a bound: the bound in ms
};

// One HTTP exchange with the helpdesk server, on a connection of its own (Connection: close), bounded by
// the network's no-progress and overall time-outs, and followed through redirects on the same host only.
// Each exchange owns its reply and body, so exchanges running at once do not disturb each other.
class SynchronousExchange
{
public:
    static constexpr qint64 MaxBodySize = 8 * 1024 * 1024;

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

    void begin(QNetworkAccessManager& network, const Request& request);
    void wait(ExchangeInputGate* gate);
    void ended();
    ExchangeOutcome outcome() const;

    void onHead();
    void onBytes();
    void onRedirect(const QUrl& target);
    void failAs(ExchangeOutcome::End end);
    bool isShort() const;
    bool encodingRefused() const;

    QObject m_context; // ends every connection of this exchange with it
    QEventLoop m_loop;
    QTimer m_stallTimer;
    QTimer m_overallTimer;
    QPointer<QNetworkReply> m_reply;
    QUrl m_origin;
    HelpdeskNetwork& m_network;
    QByteArray m_body;
    std::function<void()> m_onEnd; // set for an exchange that nobody waits for
    bool m_headSeen = false;
    int m_timedOutAfter = 0;
    bool m_failed = false;
    QList<QSslError> m_sslErrors; // why the handshake failed, for the user's text
    bool m_pinMismatch = false;
    bool m_insecureRedirect = false; // from https to http
    ExchangeOutcome::End m_failure = ExchangeOutcome::End::FailedBeforeHead;
};
