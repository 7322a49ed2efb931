/*
 * Sets up a private copy of the built program with its own settings file, pointed at a test
 * server, and runs programs as child processes. Installation prepares the folder; Programs starts
 * the processes, keeps them and ends them in its destructor.
 */
#include "ProgramCopy.h"

#include "TestHttpServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString BuiltProgram = QStringLiteral(TELVORA_EXECUTABLE);

#ifdef Q_OS_WIN
const QByteArray LineEnd = "\r\n"; // as Windows' editors write it
#else
const QByteArray LineEnd = "\n";
#endif

} // namespace

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    // A short write counts as failure too, and existing content is replaced.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray iniFor(const TestHttpServer& server, const QByteArray& prefix)
{
    return "[CONNECTION]" + LineEnd + "SERVER=" + server.hostAndPort().toLatin1() + LineEnd +
           "WEB_PREFIX=" + prefix + LineEnd + "[TIMER]" + LineEnd + "OPERATORS=0" + LineEnd + "CONNECT=0" +
           LineEnd;
}

Installation::Installation(const TestHttpServer& server)
{
    // The folder has to exist first, since neither the copy nor the file write creates it.
    QDir(folder.path()).mkpath(QStringLiteral("opt"));
    QFile::copy(BuiltProgram, program());
    writeFile(folder.filePath(QStringLiteral("opt/telvora.ini")), iniFor(server, "/opt/"));
}

QString Installation::program() const
{
    // Keeps the built file's own name, including a suffix such as .exe.
    return folder.filePath(QStringLiteral("opt/") + QFileInfo(BuiltProgram).fileName());
}

Programs::~Programs()
{
    for (const auto& process : m_processes) {
        process->kill();
        // Waits up to 5 seconds per process, so that a QProcess isn't destroyed while its child
        // still runs.
        process->waitForFinished(5000);
    }
}

QProcessEnvironment Programs::offscreenEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

// The returned pointer stays owned by this object and must not be deleted or used after it is
// gone.
QProcess* Programs::start(const QString& program, const QStringList& arguments,
                          const QProcessEnvironment& environment, const QString& workingFolder)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    if (!workingFolder.isEmpty())
        process->setWorkingDirectory(workingFolder);
    process->start(program, arguments);
    process->waitForStarted(10000);
    m_processes.push_back(std::move(process));
    return m_processes.back().get();
}
