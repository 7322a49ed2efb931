#include "FormPostClient.h"

#include "ExchangeWaiting.h"
#include "FormEncoding.h"
#include "HelpdeskExchange.h"
#include "HelpdeskNetwork.h"
#include "Windows1250.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>

#include <memory>

namespace {

// Time the blocking post's thread gets beyond its own bounds to hand back its result.
constexpr int BlockingPostSlackMs = 500;

// The blocking post's thread waits in its own event loop, where nothing else runs.
class ThreadLoopWait : public ExchangeWaiting
{
public:
    void waitFor(HelpdeskExchange& exchange) const override
    {
        QEventLoop loop;
        QObject::connect(&exchange, &HelpdeskExchange::ended, &loop, &QEventLoop::quit);
        if (!exchange.hasEnded())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        exchange.abandon();
    }
};

} // namespace

FormPostClient::FormPostClient(HelpdeskNetwork& network) : m_network(network) {}

PostResult FormPostClient::PostForm(const FormPost& post, const ExchangeWaiting& waiting)
{
    HelpdeskExchange::Request request;
    if (!post.Server.isValid())
        return {false, {}, post.Server.error(), 0, {}};
    request.url = post.Server.requestUrl(post.Action);
    request.userAgent = Windows1250::encode(post.Agent);
    request.post = true;
    request.formBody = encodeForm(post.Items);
    request.stallTimeoutMs = post.TimeOut;

    HelpdeskExchange exchange(m_network, request);
    exchange.start();
    waiting.waitFor(exchange);
    const ExchangeOutcome& outcome = exchange.outcome();
    switch (outcome.end) {
    case ExchangeOutcome::End::Complete:
        return {true, Windows1250::decode(outcome.body), {}, 0, {}};
    case ExchangeOutcome::End::FailedBeforeHead:
        return {false, {}, outcome.errorText, outcome.timedOutAfter, outcome.cause};
    case ExchangeOutcome::End::FailedAfterHead:
    case ExchangeOutcome::End::Oversize:
    case ExchangeOutcome::End::Abandoned:
        return {false, {}, {}, 0, outcome.cause};
    }
    return {};
}

PostResult FormPostClient::PostFormBlocking(const FormPost& post, int boundMs)
{
    // Shared with the thread, which may outlive this call when Qt's own network thread holds it.
    auto result = std::make_shared<PostResult>();
    result->sendTimedOutAfter = boundMs;
    const TlsPolicy tls = m_network.tls();
    std::unique_ptr<QThread> thread(QThread::create([result, post, tls, boundMs] {
        HelpdeskNetwork network(boundMs, tls, boundMs);
        *result = FormPostClient(network).PostForm(post, ThreadLoopWait());
    }));
    thread->start();
    if (!thread->wait(QDeadlineTimer(boundMs + BlockingPostSlackMs))) {
        // The program is ending: the thread goes with it, and its result is not waited for.
        QObject::connect(thread.get(), &QThread::finished, thread.get(), &QObject::deleteLater);
        thread.release();
        PostResult timedOut;
        timedOut.sendTimedOutAfter = boundMs;
        return timedOut;
    }
    return *result;
}
