#pragma once

class ActivityLog;
struct ConnectionSettings;

// The three lines that open the log: ready, then organisation and licence, then the Kormid version; then
// what is wrong with the SERVER, CA_FILE and PIN_SHA256 settings, if anything.
void writeStartupLines(ActivityLog& log, const ConnectionSettings& settings);
