#pragma once

#include <functional>
#include <QDateTime>

// Local wall-clock time; tests replace it to move time on demand.
using Clock = std::function<QDateTime()>;

inline Clock systemClock()
{
    return [] {
        return QDateTime::currentDateTime();
    };
}
