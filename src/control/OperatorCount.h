#pragma once

#include <QString>

class Presentation;
class ScannedFetchClient;

// The active-operator count of the main window (timerOps): fetched from the helpdesk and shown as the
// server wrote it, "?" when there is nothing to show.
class OperatorCount
{
public:
    OperatorCount(ScannedFetchClient& countFetch, Presentation& window, const QString& serverHost,
                  const QString& webPrefix);

    // One refresh; runs a local event loop until the answer arrives. A tick that falls due while the
    // previous refresh still waits for its reply is skipped.
    void timerOpsTimer();

private:
    ScannedFetchClient& m_countFetch; // Operators
    Presentation& m_window;
    QString m_serverHost;
    QString m_webPrefix;
    bool m_running = false;
};
