#include "LocalExchangeWait.h"

#include "ExchangeInputGate.h"
#include "helpdesk/HelpdeskExchange.h"

#include <QEventLoop>

void LocalExchangeWait::waitFor(HelpdeskExchange& exchange) const
{
    if (!exchange.hasEnded()) {
        QEventLoop loop;
        QObject::connect(&exchange, &HelpdeskExchange::ended, &loop, &QEventLoop::quit);
        if (m_gate) {
            QObject::connect(m_gate, &ExchangeInputGate::letThrough, &loop,
                             [&exchange] { exchange.abandon(); });
            m_gate->open();
            loop.exec();
            m_gate->close();
        } else {
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
    }
    // The loop returns early only when the application is quitting; then local loops return at once, so
    // the exchange is given up instead of waited for.
    exchange.abandon();
}
