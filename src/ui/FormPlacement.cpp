/*
 * Works out window corners from sizes alone.
 */
#include "FormPlacement.h"

#include <algorithm>

QPoint FormPlacement(const QRect& workArea, const QSize& outerSize)
{
    return {workArea.width() - outerSize.width(), workArea.height() - outerSize.height()};
}

QPoint centredOnDesktop(const QSize& desktop, const QSize& outerSize)
{
    // A frame 1000 wide on a desktop 800 wide gives -100, which becomes 0.
    return {std::max(0, (desktop.width() - outerSize.width()) / 2),
            std::max(0, (desktop.height() - outerSize.height()) / 2)};
}
