/*
 * Fetches the number of active operators on each tick that finds no earlier fetch still running,
 * and passes the answer to the window.
 */
#include "OperatorCount.h"

#include "helpdesk/HelpdeskEndpoints.h"
#include "helpdesk/ScannedFetchClient.h"
#include "MessageCatalogue.h"
#include "Presentation.h"

OperatorCount::OperatorCount(ScannedFetchClient& countFetch, Presentation& window, const HelpdeskSite& site,
                             const QString& webPrefix)
    : m_countFetch(countFetch), m_window(window), m_site(site), m_webPrefix(webPrefix)
{}

void OperatorCount::timerOpsTimer()
{
    if (m_inFlight)
        return;
    m_inFlight = true;
    m_countFetch.FetchScannedLater(
        HelpdeskEndpoints::operatorsFetch(m_site, m_webPrefix), &m_answers, [this](const ScanResult& result) {
            // Cleared on an empty answer too, which shows CountUnknown; otherwise timerOpsTimer
            // would skip all later ticks.
            m_inFlight = false;
            m_window.setOperatorCount(result.text.isEmpty() ? MessageCatalogue::CountUnknown : result.text);
        });
}
