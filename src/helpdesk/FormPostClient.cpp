#include "FormPostClient.h"

#include "control/Dialogs.h"
#include "FormEncoding.h"
#include "PostUrl.h"
#include "SynchronousExchange.h"
#include "Windows1250.h"
#include "WireUrl.h"

FormPostClient::FormPostClient(QNetworkAccessManager& network, Dialogs& dialogs)
    : m_network(network), m_dialogs(dialogs)
{}

PostResult FormPostClient::PostForm()
{
    SynchronousExchange::Request request;
    request.url = wireUrl(postUrl(m_settings.Server, m_settings.Port, m_settings.Action));
    request.userAgent = Windows1250::encode(m_settings.Agent);
    request.post = true;
    request.formBody = encodeForm(m_settings.Items);
    request.stallTimeoutMs = m_settings.TimeOut;

    const ExchangeOutcome outcome = SynchronousExchange::run(m_network, request);
    switch (outcome.end) {
    case ExchangeOutcome::End::Complete:
        return {true, Windows1250::decode(outcome.body)};
    case ExchangeOutcome::End::FailedBeforeHead:
        m_dialogs.showError(QStringLiteral("Error"), outcome.errorText);
        return {};
    case ExchangeOutcome::End::FailedAfterHead:
    case ExchangeOutcome::End::Oversize:
    case ExchangeOutcome::End::Abandoned:
        return {};
    }
    return {};
}
