/*
 * Builds the start-up settings in two steps. connectionSettingsFrom lays the INI values over the
 * defaults and copies the Kormid values without opening a file itself; loadConnectionSettings
 * supplies it with both, then resolves the CA file's path and loads the trust settings. A file
 * that cannot be used does not stop the load: it is noted in the settings for the start-up log.
 */
#include "ConnectionSettings.h"

#include "IniFile.h"
#include "KormidValues.h"
#include "MessageCatalogue.h"

#include <QDir>
#include <QFileInfo>

namespace {
const QString Connection = QStringLiteral("CONNECTION");
const QString Timer = QStringLiteral("TIMER");
const QString Support = QStringLiteral("SUPPORT");
// CA_FILE is read as the settings files are: a FIFO, a device or a huge file named there must not hold
// up or swell the start-up.
TrustSettings readTrustSettings(const QString& caFile, const QString& pins, QList<SkippedFile>& skippedFiles)
{
    if (caFile.isEmpty())
        return TrustSettings::load({}, {}, pins);
    const FileBytes read = readRegularFile(caFile, SettingsFileLimit);
    if (read.status == FileBytes::Status::Read)
        return TrustSettings::load(caFile, read.bytes, pins);
    // The pins are still loaded when the CA file cannot be read. A missing file becomes the first
    // entry of the trust problems, any other failure an entry in skippedFiles.
    TrustSettings tls = TrustSettings::load({}, {}, pins);
    if (read.status == FileBytes::Status::Missing)
        tls.problems.prepend(MessageCatalogue::LogCaFileUnreadable + caFile);
    else
        skippedFiles.append({caFile, read.status});
    return tls;
}

} // namespace

QString iniPathForExecutable(const QString& executablePath)
{
    // Only a dot inside the file name starts an extension; one leading the name does not.
    const qsizetype nameStart = executablePath.lastIndexOf(u'/') + 1;
    // The position of the last "/" decides whether the dot counts: "/opt/a.exe" gives
    // "/opt/a.ini", "/opt/v1.2/a" gives "/opt/v1.2/a.ini", and "/opt/.a" gives "/opt/.a.ini".
    const qsizetype dot = executablePath.lastIndexOf(u'.');
    const qsizetype stemEnd = dot > nameStart ? dot : executablePath.size();
    return executablePath.left(stemEnd) + QStringLiteral(".ini");
}

ConnectionSettings connectionSettingsFrom(const IniFile& ini, const KormidValues& kormid,
                                          const QString& defaultHost)
{
    ConnectionSettings settings;
    // The built-in host applies only when the whole section is absent; a section without SERVER
    // means "localhost".
    settings.site =
        HelpdeskSite::parse(ini.hasSection(Connection)
                                ? ini.value(Connection, QStringLiteral("SERVER"), QStringLiteral("localhost"))
                                : defaultHost);
    const QString webPrefix = QStringLiteral("WEB_PREFIX");
    settings.webPrefix =
        ini.hasKey(Connection, webPrefix) ? ini.value(Connection, webPrefix) : QStringLiteral("/helpdesk/");
    const QString operators = QStringLiteral("OPERATORS");
    // A key that is present but holds no valid integer reads as 0, which stops the timer instead
    // of restoring its default.
    if (ini.hasKey(Timer, operators))
        settings.operatorsInterval = iniInteger(ini.value(Timer, operators));
    const QString connect = QStringLiteral("CONNECT");
    if (ini.hasKey(Timer, connect))
        settings.connectInterval = iniInteger(ini.value(Timer, connect));
    const QString stopServer = QStringLiteral("STOP_SERVER");
    // Any number but 0 turns this on, negative ones too; a word such as "yes" reads as 0 and
    // leaves it off.
    if (ini.hasKey(Support, stopServer))
        settings.stopServer = iniInteger(ini.value(Support, stopServer)) != 0;
    settings.caFile = ini.value(Connection, QStringLiteral("CA_FILE"));
    settings.pinSha256 = ini.value(Connection, QStringLiteral("PIN_SHA256"));
    settings.organisation = kormid.organisation;
    settings.licence = kormid.licence;
    settings.productVersion = kormid.productVersion;
    settings.skippedFiles = kormid.skippedFiles;
    return settings;
}

QString defaultServerHost()
{
    return QStringLiteral(TELVORA_DEFAULT_SERVER);
}

ConnectionSettings loadConnectionSettings(const QString& iniPath)
{
    const FileBytes iniBytes = readRegularFile(iniPath, SettingsFileLimit);
    ConnectionSettings settings =
        connectionSettingsFrom(IniFile::fromBytes(iniBytes.bytes), readKormidValues(), defaultServerHost());
    // A missing INI file is normal and goes unreported. An unusable one is put ahead of the Kormid
    // entries already in the list.
    if (iniBytes.status == FileBytes::Status::NotRegular || iniBytes.status == FileBytes::Status::TooLarge)
        settings.skippedFiles.prepend({iniPath, iniBytes.status});
    // An empty name must stay empty, because absoluteFilePath would turn it into the folder itself
    // and readTrustSettings would then try to read that. An absolute CA_FILE passes through
    // unchanged.
    const QString caFile =
        settings.caFile.isEmpty() ? QString() : QFileInfo(iniPath).dir().absoluteFilePath(settings.caFile);
    settings.tls = readTrustSettings(caFile, settings.pinSha256, settings.skippedFiles);
    return settings;
}
