#include "FormPostClient.h"

#include "FormEncoding.h"
#include "HelpdeskServer.h"
#include "PostUrl.h"
#include "SynchronousExchange.h"
#include "Windows1250.h"
#include "WireUrl.h"

FormPostClient::FormPostClient(HelpdeskNetwork& network) : m_network(network) {}

PostResult FormPostClient::PostForm(const FormPost& post)
{
    SynchronousExchange::Request request;
    const QString url = postUrl(post.Server, post.Port, post.Action);
    if (url.isEmpty())
        return {false, {}, HelpdeskServer::parse(post.Server).error, 0, {}};
    request.url = wireUrl(url);
    request.userAgent = Windows1250::encode(post.Agent);
    request.post = true;
    request.formBody = encodeForm(post.Items);
    request.stallTimeoutMs = post.TimeOut;

    const ExchangeOutcome outcome = SynchronousExchange::run(m_network, request);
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
