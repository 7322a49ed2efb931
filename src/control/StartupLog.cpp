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
}
