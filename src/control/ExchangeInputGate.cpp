/*
 * Delays user input for guarded objects while the gate is open. open() puts a filter on the whole
 * application; the filter keeps copies of the input it stops, and close() removes the filter and
 * posts the copies back. The destructor closes too, so held input still goes out.
 */
#include "ExchangeInputGate.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return true;
    default:
        return false;
    }
}

} // namespace

ExchangeInputGate::~ExchangeInputGate()
{
    close();
}

void ExchangeInputGate::open()
{
    if (m_open)
        return;
    m_open = true;
    QCoreApplication::instance()->installEventFilter(this);
}

void ExchangeInputGate::close()
{
    if (!m_open)
        return;
    m_open = false;
    // The application object may already be gone when the destructor runs.
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
    // Posted in the order they came, so a press still precedes its release.
    for (Held& held : std::exchange(m_held, {}))
        if (held.receiver)
            QCoreApplication::postEvent(held.receiver, held.event.release());
}

bool ExchangeInputGate::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_open || !isUserInput(event->type()) || !guards(watched))
        return false;
    if (passes(watched, event)) {
        emit letThrough();
        return false;
    }
    // A copy is kept because the original belongs to its sender and does not outlive this
    // delivery; returning true then stops the original.
    m_held.push_back({watched, std::unique_ptr<QEvent>(event->clone())});
    return true;
}
