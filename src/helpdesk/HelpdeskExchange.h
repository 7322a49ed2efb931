#pragma once

#include "ExchangeOutcome.h"
#include "ExchangeRules.h"
#include "http/HttpRequest.h"
#include "http/HttpTransfer.h"

#include <QByteArray>
#include <QNetworkProxy>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <functional>

class HelpdeskNetwork;

// One HTTP exchange with the helpdesk server, on a connection of its own (Connection: close), bounded by
// the network's no-progress and overall time-outs, and followed through redirects as ExchangeRules allow.
// It runs on the calling thread's event loop and never waits itself: it reports its one outcome with
// `ended`. Each exchange owns its connection and body, so exchanges running at once do not disturb each
// other; only the proxy is looked up elsewhere, and the exchange waits for it within its bounds as for any
// other step.
class HelpdeskExchange : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        QUrl url;
        QByteArray userAgent;
        bool post = false;
        QByteArray formBody;    // sent as application/x-www-form-urlencoded when `post`
        int stallTimeoutMs = 0; // 0: the network's no-progress bound
    };

    HelpdeskExchange(HelpdeskNetwork& network, const Request& request, QObject* parent = nullptr);
    ~HelpdeskExchange() override;

    // Returns at once; the exchange goes on from the event loop.
    void start();
    // Ends it at once as Abandoned, unless it has ended; `ended` follows before this returns.
    void abandon();
    bool hasEnded() const { return m_ended; }
    // Once it has ended.
    const ExchangeOutcome& outcome() const { return m_outcome; }

    // Starts an exchange that nobody waits for and returns at once; `done` runs from the event loop with the
    // outcome, unless `context` is gone or the application is closing down by then. The exchange ends with
    // the network at the latest.
    static void launch(HelpdeskNetwork& network, const Request& request, QObject* context,
                       std::function<void(const ExchangeOutcome&)> done);

signals:
    void ended();

private:
    void startHop();
    void connectThrough(const QNetworkProxy& proxy);
    void onHopEnd();
    void apply(const ExchangeRules::Verdict& verdict);
    ExchangeRules::HopEnd hopEnd() const;

    QObject m_context; // ends every connection of this exchange with it
    QTimer m_stallTimer;
    QTimer m_overallTimer;
    HelpdeskNetwork& m_network;
    QByteArray m_userAgent;
    HttpRequest m_request; // of the current hop
    QPointer<HttpTransfer> m_transfer;
    int m_redirects = 0;
    bool m_ended = false;
    ExchangeOutcome m_outcome;
};
