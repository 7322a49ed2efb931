#pragma once

#include "FormPost.h"

class ExchangeWaiting;
class HelpdeskNetwork;

// Form posts whose result the caller waits for (the program's WebPost and ZrusitPozadavek). Shows nothing:
// a post that could not be sent says why in its result, and the caller decides what the user sees.
class FormPostClient
{
public:
    explicit FormPostClient(HelpdeskNetwork& network);

    // Waits for the exchange as `waiting` does: with the control floor's, other handlers may run before
    // it returns.
    PostResult PostForm(const FormPost& post, const ExchangeWaiting& waiting);

    // Sends on a thread of its own, over a network of the same set-up bounded by boundMs, and waits
    // without an event loop: for the session's end, when no handler may run any more and the display
    // may be gone. Runs nothing else before it returns, at the latest shortly after boundMs.
    PostResult PostFormBlocking(const FormPost& post, int boundMs);

private:
    HelpdeskNetwork& m_network;
};
