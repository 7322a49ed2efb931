#include "AccessibleInterfaces.h"

#include "ClickableLabel.h"
#include "ClickableLabelAccessible.h"

#include <QAccessibleWidget>
#include <QFrame>

namespace {

QAccessibleInterface* ownInterface(const QString& className, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    // A plain widget that is a window reads as a filler; screen readers look for a frame.
    if (className == QLatin1String("TformMain"))
        return new QAccessibleWidget(widget, QAccessible::Window);
    if (className == QLatin1String("ClickableLabel"))
        return new ClickableLabelAccessible(static_cast<ClickableLabel*>(widget));
    // AT-SPI has no lamp role (Qt's indicator role reaches it as "unknown"), so the lamp reads as a
    // text whose name tells its state.
    if (className == QLatin1String("LedLamp"))
        return new QAccessibleWidget(widget, QAccessible::StaticText);
    if (className == QLatin1String("SearchAnimation"))
        return new QAccessibleWidget(widget, QAccessible::Animation);
    // Qt calls a bare frame a border, which AT-SPI presents as a top-level frame; ours are panels.
    if (className == QLatin1String("QFrame") && object->metaObject() == &QFrame::staticMetaObject)
        return new QAccessibleWidget(widget, QAccessible::Grouping);
    return nullptr;
}

} // namespace

void installAccessibleInterfaces()
{
    static const bool installed = [] {
        QAccessible::installFactory(ownInterface);
        return true;
    }();
    Q_UNUSED(installed);
}
