#pragma once

#include "helpdesk/ExchangeWaiting.h"

class ExchangeInputGate;

// Waits for an exchange in a local event loop, so that the handler that asked gets its outcome as a
// return value: timers, network and other events go on meanwhile, and handlers may nest inside it (see
// DESIGN.md, "One UI thread, handlers that can nest"). User input is held back until the exchange ends,
// except what `gate` lets through, which abandons the exchange at once.
class LocalExchangeWait : public ExchangeWaiting
{
public:
    explicit LocalExchangeWait(ExchangeInputGate* gate = nullptr) : m_gate(gate) {}

    // Runs a local event loop until the exchange ends: other handlers may run before it returns.
    void waitFor(HelpdeskExchange& exchange) const override;

private:
    ExchangeInputGate* m_gate;
};
