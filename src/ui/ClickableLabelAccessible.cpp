/*
 * Answers assistive technology's queries about a link label by adding the link state and a press
 * action to what QAccessibleWidget reports, and turns a press into the label's clicked() signal.
 */
#include "ClickableLabelAccessible.h"

#include "ClickableLabel.h"

ClickableLabelAccessible::ClickableLabelAccessible(ClickableLabel* label)
    : QAccessibleWidget(label, QAccessible::Link)
{}

ClickableLabel* ClickableLabelAccessible::label() const
{
    // The constructor accepts only a ClickableLabel, so the cast holds.
    return static_cast<ClickableLabel*>(widget());
}

QString ClickableLabelAccessible::text(QAccessible::Text t) const
{
    // An accessible name set on the widget wins over the shown text.
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
        return label()->text();
    return QAccessibleWidget::text(t);
}

QAccessible::State ClickableLabelAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.linked = true;
    return state;
}

QStringList ClickableLabelAccessible::actionNames() const
{
    return QStringList(pressAction()) + QAccessibleWidget::actionNames();
}

void ClickableLabelAccessible::doAction(const QString& actionName)
{
    if (actionName != pressAction()) {
        QAccessibleWidget::doAction(actionName);
        return;
    }
    // Queued: the click opens a modal window, and the assistive technology's call must return first.
    QMetaObject::invokeMethod(label(), &ClickableLabel::clicked, Qt::QueuedConnection);
}
