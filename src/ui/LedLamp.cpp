#include "LedLamp.h"

#include "control/MessageCatalogue.h"

#include <QPainter>

#include <algorithm>

LedLamp::LedLamp(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    updateAccessibleTexts();
}

void LedLamp::setOn(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    update();
    updateAccessibleTexts();
}

// A screen reader cannot see the colour, so the name and the description say what it says.
void LedLamp::updateAccessibleTexts()
{
    setAccessibleName(m_on ? MessageCatalogue::LampOnName : MessageCatalogue::LampOffName);
    setAccessibleDescription(m_on ? MessageCatalogue::LampOnDescription
                                  : MessageCatalogue::LampOffDescription);
}

QColor LedLamp::colour() const
{
    return m_on ? QColor(0x00, 0xff, 0x00) : QColor(0xff, 0x00, 0x00);
}

void LedLamp::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int side = std::min(width(), height());
    QRectF lamp(0, 0, side, side);
    lamp.moveCenter(QRectF(rect()).center());
    painter.setPen(QPen(colour().darker(160), 1));
    painter.setBrush(colour());
    painter.drawEllipse(lamp.adjusted(0.5, 0.5, -0.5, -0.5));
    // A small highlight makes it read as a lamp rather than a dot.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 140));
    painter.drawEllipse(QRectF(lamp.left() + side * 0.25, lamp.top() + side * 0.2, side * 0.25, side * 0.2));
}
