#include "StartupLog.h"

#include "ActivityLog.h"
#include "ConnectionSettings.h"
#include "helpdesk/HelpdeskServer.h"
#include "MessageCatalogue.h"

void writeStartupLines(ActivityLog& log, const ConnectionSettings& settings)
{
    log.append(MessageCatalogue::LogReady);
    log.append(QStringLiteral(": ") + settings.organisation + QStringLiteral(" (") + settings.licence +
               QStringLiteral(")"));
    log.append(QStringLiteral(": Kormid ") + settings.productVersion);
    for (const SkippedFile& file : settings.skippedFiles) {
        if (file.reason == FileBytes::Status::TooLarge)
            log.append(MessageCatalogue::LogFileTooLarge.arg(file.path, QString::number(SettingsFileLimit)));
        else
            log.append(MessageCatalogue::LogFileNotRegular.arg(file.path));
    }
}

void writeSettingsProblems(ActivityLog& log, const ConnectionSettings& settings)
{
    if (const HelpdeskServer server = HelpdeskServer::parse(settings.serverHost); !server.isValid())
        log.append(QStringLiteral(": ") + server.error);
    for (const QString& problem : settings.tls.problems)
        log.append(problem);
}
