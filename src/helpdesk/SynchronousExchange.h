#pragma once

#include <QByteArray>
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QSslError>
#include <QString>
#include <QTimer>
#include <QUrl>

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
        FailedAfterHead,  // the body broke off or stalled; `body` holds what arrived
        Oversize,         // the body passed the size limit
        Abandoned,        // the application is quitting
    };

    End end = End::FailedBeforeHead;
    int status = 0; // the final response's HTTP status; 0 when none was read
    QByteArray body;
    QString errorText; // what went wrong before the head, for the user
};

// One HTTP exchange that the caller waits for: it runs a local event loop that holds back mouse and
// keyboard input while timers, network and other events go on, so handlers may nest inside it. Each
// exchange owns its reply and body, so nested exchanges do not disturb each other.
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

    // Runs a local event loop until the exchange ends: other handlers may run before it returns.
    static ExchangeOutcome run(HelpdeskNetwork& network, const Request& request);

private:
    explicit SynchronousExchange(int stallTimeoutMs);

    void start(QNetworkAccessManager& network, const Request& request, const HelpdeskNetwork& trust);
    void wait();
    ExchangeOutcome outcome() const;

    void onHead();
    void onBytes();
    void failAs(ExchangeOutcome::End end);
    bool isShort() const;

    QObject m_context; // ends every connection of this exchange with it
    QEventLoop m_loop;
    QTimer m_stallTimer;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_body;
    bool m_headSeen = false;
    bool m_timedOut = false;
    bool m_failed = false;
    QList<QSslError> m_sslErrors; // why the handshake failed, for the user's text
    bool m_pinMismatch = false;
    ExchangeOutcome::End m_failure = ExchangeOutcome::End::FailedBeforeHead;
};
