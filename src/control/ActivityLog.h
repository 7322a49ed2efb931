#pragma once

#include "Clock.h"

#include <QLocale>
#include <QString>
#include <QTime>

class Presentation;

// The time part of a log line: the locale's long time format without its time-zone part.
QString logTimeText(const QTime& time, const QLocale& locale);

// Appends time-stamped lines to the window's log. The separator belongs to the line text.
class ActivityLog
{
public:
    // A longer line text is cut there and ends with "…".
    static constexpr qsizetype MaxLineLength = 1000;

    ActivityLog(Presentation& presentation, Clock clock = systemClock(), QLocale locale = QLocale::system());

    void append(const QString& lineText);

private:
    Presentation& m_presentation;
    Clock m_clock;
    QLocale m_locale;
};
