#pragma once

#include <QStringList>

#include <optional>

// What the command line asks for besides starting the window. Arguments we do not know are left to Qt,
// which takes its own (-platform, -style, ...) and ignores the rest.
enum class CommandLineRequest
{
    Run,
    Help,
    Version
};

CommandLineRequest commandLineRequest(const QStringList& arguments);

// Answers --help and --version on standard output and returns the exit status; nothing when the window
// is to be started. Needs no display.
std::optional<int> answerCommandLine(int argc, char* argv[]);
