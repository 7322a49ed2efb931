/*
 * Tells which receivers belong to the main window and which of their events count as a switch-off.
 * A click is judged by where it lands, a key by where the focus is. Nothing is remembered between
 * events, so the toggle's current state decides each one.
 */
#include "SwitchOffGate.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QWindow>

SwitchOffGate::SwitchOffGate(QWidget& window, QPushButton& toggle, QWidget& log)
    : ExchangeInputGate(&window), m_window(window), m_toggle(toggle), m_log(log)
{}

bool SwitchOffGate::passes(QObject* receiver, QEvent* event) const
{
    if (!supportOn())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return isToggleClick(receiver, event);
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return isToggleKey(receiver, event);
    default:
        return false;
    }
}

bool SwitchOffGate::supportOn() const
{
    // TformMain::setSupportFlag writes this property; unset, it reads as 0 and nothing passes.
    return m_toggle.property("tag").toInt() == 1 && m_toggle.isEnabled();
}

bool SwitchOffGate::guards(QObject* receiver) const
{
    if (receiver->isWindowType())
        return receiver == m_window.windowHandle();
    // window() stops at the nearest top-level widget, so a dialog parented to the main window is
    // not guarded.
    auto* widget = qobject_cast<QWidget*>(receiver);
    // Input for neither a window nor a widget (a shortcut's own object) waits, as it always did.
    return !widget || widget->window() == &m_window;
}

bool SwitchOffGate::isToggleClick(QObject* receiver, QEvent* event) const
{
    if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
        return false;
    if (receiver->isWidgetType())
        return receiver == &m_toggle;
    // On its way to the window: where it lands decides.
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    // Window coordinates: the toggle sits at (216, 81 + 52 = 133), so (220, 140) hits it; a bare
    // spot gives null.
    const QWidget* target = m_window.childAt(at);
    return target == &m_toggle || (target && m_toggle.isAncestorOf(target));
}

bool SwitchOffGate::isToggleKey(QObject* /*receiver*/, QEvent* event) const
{
    const auto* key = static_cast<QKeyEvent*>(event);
    // Keypad Enter carries this modifier and must still count; Ctrl+Enter does not.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier)
        return false;
    const QWidget* focus = m_window.focusWidget();
    switch (key->key()) {
    case Qt::Key_Space:
        return focus == &m_toggle;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The window clicks the toggle on Enter unless the log keeps it.
        return focus != &m_log;
    default:
        return false;
    }
}
