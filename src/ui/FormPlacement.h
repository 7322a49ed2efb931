#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Top-left of the main window's frame: the work area's width and height minus the outer size.
// Width and height, not the right and bottom edges: with a task bar along the top or the left the
// window ends short of the screen's far edge by the bar's thickness, as users of it know it.
QPoint FormPlacement(const QRect& workArea, const QSize& outerSize);

// Top-left that centres a frame of outerSize on a desktop of the given size; never negative.
QPoint centredOnDesktop(const QSize& desktop, const QSize& outerSize);
