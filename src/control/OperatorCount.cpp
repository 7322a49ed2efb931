#include "OperatorCount.h"

#include "helpdesk/HelpdeskEndpoints.h"
#include "helpdesk/ScannedFetchClient.h"
#include "MessageCatalogue.h"
#include "Presentation.h"

#include <QScopedValueRollback>

OperatorCount::OperatorCount(ScannedFetchClient& operators, Presentation& presentation,
                             const QString& serverHost, const QString& webPrefix)
    : m_operators(operators), m_presentation(presentation), m_serverHost(serverHost), m_webPrefix(webPrefix)
{}

void OperatorCount::timerOpsTimer()
{
    if (m_running)
        return;
    const QScopedValueRollback<bool> running(m_running, true);

    m_operators.item().URL = HelpdeskEndpoints::operatorsUrl(m_serverHost, m_webPrefix);
    const ScanResult result = m_operators.FetchScanned();
    m_presentation.setOperatorCount(result.text.isEmpty() ? MessageCatalogue::CountUnknown : result.text);
}
