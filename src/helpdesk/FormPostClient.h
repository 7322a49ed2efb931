#pragma once

#include "FormPost.h"

class HelpdeskNetwork;

// Synchronous form posts (the program's WebPost and ZrusitPozadavek). Shows nothing: a post that
// could not be sent says why in its result, and the caller decides what the user sees.
class FormPostClient
{
public:
    explicit FormPostClient(HelpdeskNetwork& network);

    // Runs a local event loop until the exchange ends: other handlers may run before it returns.
    PostResult PostForm(const FormPost& post);

private:
    HelpdeskNetwork& m_network;
};
