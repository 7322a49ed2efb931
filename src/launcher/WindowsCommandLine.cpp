#include "launcher/WindowsCommandLine.h"

#include <algorithm>

QString windowsQuotedArgument(const QString& argument)
{
    const auto needsQuotes = [](QChar c) {
        return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'"';
    };
    if (!argument.isEmpty() && std::none_of(argument.begin(), argument.end(), needsQuotes))
        return argument;

    QString quoted(QLatin1Char('"'));
    qsizetype backslashes = 0;
    for (const QChar c : argument) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count only before a quote: there each one is doubled, and one more escapes it.
        if (c == u'"')
            quoted += QString(backslashes * 2 + 1, QLatin1Char('\\'));
        else
            quoted += QString(backslashes, QLatin1Char('\\'));
        quoted += c;
        backslashes = 0;
    }
    // Before the closing quote, the trailing backslashes are doubled too.
    quoted += QString(backslashes * 2, QLatin1Char('\\'));
    quoted += QLatin1Char('"');
    return quoted;
}

QString windowsCommandLine(const QString& program, const QStringList& arguments)
{
    // The program's own name is split by simpler rules: up to the next quote when it begins with one,
    // else up to the first blank; backslashes are plain there.
    QString line = program.contains(u' ') || program.contains(u'\t') || program.isEmpty()
                       ? QLatin1Char('"') + program + QLatin1Char('"')
                       : program;
    for (const QString& argument : arguments)
        line += QLatin1Char(' ') + windowsQuotedArgument(argument);
    return line;
}
