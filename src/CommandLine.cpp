/*
 * Sorts the command line into one request and answers those that need no window. answerCommandLine
 * decodes the raw arguments and lets commandLineRequest choose; for a normal start it returns
 * nothing before any Qt application object exists, leaving the caller free to create its own. For
 * help or version it creates a short-lived core application, prints the text through printNotice
 * and returns 0.
 */
#include "CommandLine.h"

#include "control/ConnectionSettings.h"
#include "launcher/ServerLauncher.h"
#include "UserNotice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

CommandLineRequest commandLineRequest(const QStringList& arguments)
{
    // The program's own name is skipped, and only whole arguments match, so "--help=x" still means
    // Run.
    for (const QString& argument : arguments.mid(1)) {
        // Like most programs, the first of the two wins: "--version --help" prints the version.
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
            return CommandLineRequest::Help;
        if (argument == QLatin1String("--version") || argument == QLatin1String("-v"))
            return CommandLineRequest::Version;
    }
    return CommandLineRequest::Run;
}

namespace {

QString helpText()
{
    // Qt knows this path only once an application object exists, so helpText must be called after
    // one is created.
    const QString program = QCoreApplication::applicationFilePath();
    return QStringLiteral(
               "Použití: telvora [--help | --version]\n"
               "\n"
               "Telvora požádá helpdesk systému Kormid o vzdálenou pomoc: po vašem souhlasu\n"
               "odešle identifikaci pracovní stanice a po přijetí operátorem spustí server\n"
               "vzdálené správy.\n"
               "\n"
               "  -h, --help     vypíše tuto nápovědu a skončí\n"
               "  -v, --version  vypíše verzi a skončí\n"
               "\n"
               "Nastavení:                %1\n"
               "Server vzdálené správy:   %2\n"
               "\n"
               "Běží-li už Telvora v tomto sezení, další spuštění jen přenese její okno do popředí.\n")
        .arg(QDir::toNativeSeparators(iniPathForExecutable(program)),
             QDir::toNativeSeparators(QFileInfo(program).dir().filePath(ServerLauncher::ProgramName)));
}

} // namespace

std::optional<int> answerCommandLine(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const CommandLineRequest request = commandLineRequest(arguments);
    // This return has to come before the core application below: Qt allows one application object
    // at a time, and its constructor may change argc and argv.
    if (request == CommandLineRequest::Run)
        return std::nullopt;

    // A core application knows our own path without a display.
    QCoreApplication app(argc, argv);
    const QString text = request == CommandLineRequest::Version
                             ? QStringLiteral("telvora %1\n").arg(QStringLiteral(TELVORA_VERSION))
                             : helpText();
    printNotice(text, NoticeStream::Output);
    return 0;
}
