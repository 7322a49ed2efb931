#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into an orderly QCoreApplication::quit(), so that a test or script that
// stops the server gets a normal exit and the sanitizers see the whole run.
class QuitOnSignal : public QObject
{
    Q_OBJECT
public:
    explicit QuitOnSignal(QObject* parent = nullptr);

private:
    static void handle(int signal);

    QSocketNotifier* m_notifier = nullptr;
};
