#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

class TestHttpServer;

// The built program (TELVORA_EXECUTABLE), copied and started as a user would start it.

bool writeFile(const QString& path, const QByteArray& content);

// Settings that send the program's requests to server under prefix, with the platform's line ends.
QByteArray iniFor(const TestHttpServer& server, const QByteArray& prefix);

// A copy of the program in <folder>/opt with its INI, whose prefix is "/opt/".
struct Installation
{
    QTemporaryDir folder;

    explicit Installation(const TestHttpServer& server);
    QString program() const;
};

// The started programs of one test, ended when it ends.
class Programs
{
public:
    ~Programs();

    // This process's environment with the offscreen platform, for the caller to add to.
    static QProcessEnvironment offscreenEnvironment();

    QProcess* start(const QString& program, const QStringList& arguments = {},
                    const QProcessEnvironment& environment = offscreenEnvironment(),
                    const QString& workingFolder = {});

private:
    std::vector<std::unique_ptr<QProcess>> m_processes;
};
