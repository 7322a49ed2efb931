#pragma once

#include "launcher/ServerLauncher.h"
#include "launcher/ServerProcess.h"

#include <QString>
#include <QStringList>

#include <memory>

// Starts remote-control servers the platform's way. One per program, shared by every launcher in it:
// on Linux it holds the OrphanReaper, which looks after what all contained servers leave with us and
// tells their processes from the program's others; on Windows each contained server's job holds its own.
class ServerStarter
{
public:
    struct Started
    {
        std::unique_ptr<ServerProcess> process; // null when the program could not be started
        int errorCode = 0;                      // the system's code for why, 0 when it gave none
        QString errorText;
    };

    // The starter of the platform this program is built for.
    static std::unique_ptr<ServerStarter> create();
    virtual ~ServerStarter() = default;

    // Runs program directly, without a shell, with arguments after argv[0] (the program path).
    virtual Started start(const QString& program, const QStringList& arguments,
                          ServerLauncher::Containment containment) = 0;
};
