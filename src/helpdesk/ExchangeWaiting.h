#pragma once

class HelpdeskExchange;

// How a caller that needs an exchange's outcome before it goes on waits for it. The helpdesk clients take
// it from their caller, so what may run meanwhile is decided above the network code (the control floor
// waits in a local event loop, see control/LocalExchangeWait).
class ExchangeWaiting
{
public:
    virtual ~ExchangeWaiting() = default;
    // Returns once the started `exchange` has ended; a waiting that gives up abandons it first.
    virtual void waitFor(HelpdeskExchange& exchange) const = 0;
};
