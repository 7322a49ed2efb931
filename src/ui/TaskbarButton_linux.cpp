// Linux task bars take the button's name and icon from the desktop entry, and minimise and restore the window
// itself: there is no window of the button's own.

#include "TaskbarButton.h"

#include <QApplication>

struct TaskbarButton::System
{
};

TaskbarButton::TaskbarButton(QWidget&, const QString&) {}

TaskbarButton::~TaskbarButton() = default;

void TaskbarButton::restore(QWidget&) {}

void TaskbarButton::askForAttention(QWidget& window)
{
    QApplication::alert(&window);
}
