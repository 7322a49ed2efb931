#pragma once

#include "helpdesk/HelpdeskSite.h"

#include <QObject>
#include <QString>

class Presentation;
class ScannedFetchClient;

// The active-operator count of the main window (timerOps): fetched from the helpdesk and shown as the
// server wrote it, "?" when there is nothing to show. It never waits: the label is set when the answer
// arrives, so the window and the user's input never wait for the network.
class OperatorCount
{
public:
    OperatorCount(ScannedFetchClient& countFetch, Presentation& window, const HelpdeskSite& site,
                  const QString& webPrefix);

    // Starts one refresh and returns at once. A tick while the previous refresh still waits for its
    // answer is skipped.
    void timerOpsTimer();
    bool inFlight() const { return m_inFlight; }

private:
    ScannedFetchClient& m_countFetch; // Operators
    Presentation& m_window;
    HelpdeskSite m_site;
    QString m_webPrefix;
    bool m_inFlight = false;
    QObject m_answers; // an answer that arrives after we are gone finds no receiver
};
