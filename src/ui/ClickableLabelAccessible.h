#pragma once

#include <QAccessibleWidget>

class ClickableLabel;

// Presents a ClickableLabel to assistive technology as the link it looks like: the link role, its
// text as the name and a press action, while it stays out of the tab order.
class ClickableLabelAccessible : public QAccessibleWidget
{
public:
    explicit ClickableLabelAccessible(ClickableLabel* label);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

private:
    ClickableLabel* label() const;
};
