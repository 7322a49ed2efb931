#include "DurationText.h"

QString durationText(qint64 elapsedMs)
{
    constexpr qint64 msPerDay = 24LL * 60 * 60 * 1000;
    // A clock set back makes the difference negative; show its size rather than garbage.
    const qint64 seconds = (qAbs(elapsedMs) % msPerDay) / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}
