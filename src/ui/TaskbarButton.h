#pragma once

#include <memory>

class QString;
class QWidget;

// The program's button on the task bar and its entry among the windows Alt+Tab offers.
// Windows lists a window there under its title bar's text; the button says the program's name instead because
// it belongs to a window of its own, titled so, that owns the main window (so the main window is not listed).
// Minimising the main window minimises that window and, with it, the main window; attention is asked for on
// that button. Linux desktops name the button after the desktop entry (setDesktopFileName): nothing is done.
// Defined in TaskbarButton_<platform>.cpp.
class TaskbarButton
{
public:
    // Before mainWindow is first shown; mainWindow outlives this.
    TaskbarButton(QWidget& mainWindow, const QString& title);
    ~TaskbarButton();
    TaskbarButton(const TaskbarButton&) = delete;
    TaskbarButton& operator=(const TaskbarButton&) = delete;

    // Brings window back when it was minimised to the task bar, so that raising it shows it.
    static void restore(QWidget& window);
    // Makes window's task bar button (and where the desktop shows that, window) ask for attention.
    static void askForAttention(QWidget& window);

private:
    struct System;
    std::unique_ptr<System> m_system;
};
