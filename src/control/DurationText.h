#pragma once

#include <QString>

// "hh:mm:ss" of the time-of-day part of an elapsed time: after 24 hours the display starts again
// from 00:00:00, as users of the original display know it.
QString durationText(qint64 elapsedMs);
