#pragma once

#include "helpdesk/HelpdeskSite.h"

#include "RegularFile.h"
#include "TrustSettings.h"

#include <QList>
#include <QString>

class IniFile;
struct KormidValues;

// What the program knows of its helpdesk server and the Kormid installation; filled once at start-up.
struct ConnectionSettings
{
    HelpdeskSite site; // SERVER, read once: every exchange and the start-up log use it
    QString webPrefix;
    QString productVersion;          // Kormid "Verze"
    QString organisation;            // Kormid "Organizace"
    QString licence;                 // Kormid "Licence"
    int operatorsInterval = 10000;   // timerOps, milliseconds; 0 or less: never fires
    int connectInterval = 1000;      // Pocitadlo and Pocitadlo2, milliseconds; 0 or less: never fires
    bool stopServer = false;         // switching support off also ends the remote-control server
    QString caFile;                  // CA_FILE as written; a relative path is beside the executable
    QString pinSha256;               // PIN_SHA256 as written
    TrustSettings tls;               // what CA_FILE and PIN_SHA256 hold, read by loadConnectionSettings
    QList<SkippedFile> skippedFiles; // settings files left unread, for the start-up log
};

// The INI file's path for an executable: its extension replaced by ".ini", or ".ini" appended.
QString iniPathForExecutable(const QString& executablePath);

// Reads the INI file at iniPath (missing means empty), the Kormid values of this user and machine, and the
// CA_FILE it names (relative to the INI file's folder, which is the executable's).
ConnectionSettings loadConnectionSettings(const QString& iniPath);

// The start-up rules alone: the INI file's CONNECTION, TIMER and SUPPORT sections over the defaults, the
// Kormid values as they are. defaultHost is the server when the file has no CONNECTION section.
ConnectionSettings connectionSettingsFrom(const IniFile& ini, const KormidValues& kormid,
                                          const QString& defaultHost);

// The server host built in for a missing CONNECTION section (CMake cache TELVORA_DEFAULT_SERVER).
QString defaultServerHost();
