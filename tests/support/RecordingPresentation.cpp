/*
 * Stores what each call would display and, for most of them, adds a "kind: value" entry to one
 * journal shared by all kinds, which keeps their order. The duration, the operator count and the
 * progress are only stored. logTexts() and journalOf() cut the recorded lines down to what a test
 * compares.
 */
#include "RecordingPresentation.h"

#include "control/ProgressRange.h"

#include <QRegularExpression>

void RecordingPresentation::setStatusText(const QString& text)
{
    status = text;
    journal.append(QStringLiteral("status: ") + text);
}

void RecordingPresentation::setDurationText(const QString& text)
{
    duration = text;
}

void RecordingPresentation::setConnectionId(const QString& text)
{
    id = text;
    journal.append(QStringLiteral("id: ") + text);
}

void RecordingPresentation::setServerText(const QString& text)
{
    server = text;
    journal.append(QStringLiteral("server: ") + text);
}

void RecordingPresentation::setOperatorCount(const QString& text)
{
    operators = text;
}

void RecordingPresentation::setLamp(bool on)
{
    lamp = on;
    journal.append(on ? QStringLiteral("lamp: on") : QStringLiteral("lamp: off"));
}

void RecordingPresentation::startAnimation()
{
    animating = true;
    journal.append(QStringLiteral("animation: start"));
}

void RecordingPresentation::stopAnimation()
{
    animating = false;
    journal.append(QStringLiteral("animation: stop"));
}

void RecordingPresentation::setProgress(int position)
{
    progress = position;
    // The peak stays when the bar is set back or wraps round, so a test can still see how far it
    // got.
    progressMaximum = qMax(progressMaximum, position);
}

void RecordingPresentation::stepProgress()
{
    // A step that lands exactly on Maximum is kept; one that goes past it restarts at 0, not at
    // the remainder.
    const int next = progress + ProgressRange::Step;
    progress = next > ProgressRange::Maximum ? 0 : next;
    progressMaximum = qMax(progressMaximum, progress);
}

void RecordingPresentation::setButtonCaption(const QString& text)
{
    caption = text;
    journal.append(QStringLiteral("caption: ") + text);
}

void RecordingPresentation::setSupportFlag(int value)
{
    flag = value;
    journal.append(QStringLiteral("flag: ") + QString::number(value));
}

void RecordingPresentation::appendLogLine(const QString& line)
{
    log.append(line);
    journal.append(QStringLiteral("log: ") + line);
}

QStringList RecordingPresentation::logTexts() const
{
    // The time part is digits and separators, possibly with a day-period word; the text starts at
    // the first ':' or ' ' that follows the last digit of the time.
    static const QRegularExpression timePart(QStringLiteral("^[0-9]{1,2}[:.][0-9]{2}[:.][0-9]{2}"));
    QStringList texts;
    for (const QString& line : log) {
        // Only the digits of the time are cut: "9:05:07: Ready" gives ": Ready", separator
        // included. A line that does not start with a time is returned whole.
        const auto match = timePart.match(line);
        texts.append(match.hasMatch() ? line.mid(match.capturedLength()) : line);
    }
    return texts;
}

QStringList RecordingPresentation::journalOf(const QString& kind) const
{
    // With the colon and space in the prefix, "lamp" yields "on" and "off" and cannot match a
    // longer kind.
    const QString prefix = kind + QStringLiteral(": ");
    QStringList values;
    for (const QString& entry : journal)
        if (entry.startsWith(prefix))
            values.append(entry.mid(prefix.size()));
    return values;
}

void RecordingPresentation::requestAttention()
{
    // Has no value and no colon, so journalOf() does not find it; look in the journal itself.
    journal.append(QStringLiteral("attention"));
}
