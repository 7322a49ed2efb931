/*
 * Turns the loaded settings into the log's opening lines. Both functions only read the settings
 * and append, so the order of the calls is the order in the log; SupportComponents::FormCreate
 * runs writeStartupLines first.
 */
#include "StartupLog.h"

#include "ActivityLog.h"
#include "ConnectionSettings.h"
#include "MessageCatalogue.h"

void writeStartupLines(ActivityLog& log, const ConnectionSettings& settings)
{
    log.append(MessageCatalogue::LogReady);
    log.append(QStringLiteral(": ") + settings.organisation + QStringLiteral(" (") + settings.licence +
               QStringLiteral(")"));
    log.append(QStringLiteral(": Kormid ") + settings.productVersion);
    // TooLarge names the limit, 1048576 bytes; any other reason gets the not-regular line.
    for (const SkippedFile& file : settings.skippedFiles) {
        if (file.reason == FileBytes::Status::TooLarge)
            log.append(MessageCatalogue::LogFileTooLarge.arg(file.path, QString::number(SettingsFileLimit)));
        else
            log.append(MessageCatalogue::LogFileNotRegular.arg(file.path));
    }
}

void writeSettingsProblems(ActivityLog& log, const ConnectionSettings& settings)
{
    const HelpdeskSite& site = settings.site;
    if (!site.isValid())
        log.append(QStringLiteral(": ") + site.error());
    for (const QString& problem : settings.tls.problems)
        log.append(problem);
    QStringList unused;
    if (!settings.caFile.isEmpty())
        unused.append(QStringLiteral("CA_FILE"));
    if (!settings.pinSha256.isEmpty())
        unused.append(QStringLiteral("PIN_SHA256"));
    // An invalid site already has its own line above, so TLS use is judged only for a valid one.
    // With both settings filled the names join to "CA_FILE a PIN_SHA256".
    if (site.isValid() && !site.usesTls() && !unused.isEmpty())
        log.append(MessageCatalogue::LogTlsSettingsUnused.arg(unused.join(QStringLiteral(" a "))));
}
