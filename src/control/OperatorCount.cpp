#include "OperatorCount.h"

#include "helpdesk/HelpdeskEndpoints.h"
#include "helpdesk/ScannedFetchClient.h"
#include "MessageCatalogue.h"
#include "Presentation.h"
#include "ReentryGuard.h"

OperatorCount::OperatorCount(ScannedFetchClient& countFetch, Presentation& window, const QString& serverHost,
                             const QString& webPrefix)
    : m_countFetch(countFetch), m_window(window), m_serverHost(serverHost), m_webPrefix(webPrefix)
{}

void OperatorCount::timerOpsTimer()
{
    const ReentryGuard running(m_running);
    if (!running.entered())
        return;

    const ScanResult result =
        m_countFetch.FetchScanned(HelpdeskEndpoints::operatorsFetch(m_serverHost, m_webPrefix));
    m_window.setOperatorCount(result.text.isEmpty() ? MessageCatalogue::CountUnknown : result.text);
}
