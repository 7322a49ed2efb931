#pragma once

#include "launcher/ServerLauncher.h"

#include <QObject>
#include <QStringList>

class QSocketNotifier;

// One started program and the wait for its end. It tells the launcher of the end from the event loop;
// deleting a watch stops watching and leaves the program running.
class ServerLauncher::Watch : public QObject
{
public:
    struct Started
    {
        Watch* watch = nullptr; // null when the program could not be started
        int errorCode = 0;      // the system's code for why, 0 when it gave none
        QString errorText;
    };

    // Runs program directly, without a shell, with arguments after argv[0] (the program path).
    static Started start(ServerLauncher* launcher, const QString& program, const QStringList& arguments);
    ~Watch() override;

    qint64 processId() const { return m_pid; }

private:
    Watch(ServerLauncher* launcher, qint64 pid, int pidfd);
    void readEnd();

    ServerLauncher* m_launcher;
    qint64 m_pid;
    int m_pidfd;
    QSocketNotifier* m_notifier;
};
