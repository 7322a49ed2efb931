#pragma once

class ActivityLog;
struct ConnectionSettings;

// The three lines that open the log: ready, then organisation and licence, then the Kormid version;
// after them one line for each settings file left unread.
void writeStartupLines(ActivityLog& log, const ConnectionSettings& settings);
// The lines after them: what is wrong with the SERVER, CA_FILE and PIN_SHA256 settings, if anything, and
// whether CA_FILE or PIN_SHA256 stand beside a server spoken to without TLS.
void writeSettingsProblems(ActivityLog& log, const ConnectionSettings& settings);
