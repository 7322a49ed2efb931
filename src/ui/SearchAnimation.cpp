#include "SearchAnimation.h"

#include <QPainter>
#include <QtMath>

namespace {
constexpr int frameInterval = 125; // ms: one turn of the magnifier a second
}

SearchAnimation::SearchAnimation(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    m_timer.setInterval(frameInterval);
    connect(&m_timer, &QTimer::timeout, this, &SearchAnimation::advance);
}

void SearchAnimation::start()
{
    if (m_timer.isActive())
        return;
    m_timer.start();
}

void SearchAnimation::stop()
{
    if (!m_timer.isActive())
        return;
    m_timer.stop();
    m_frame = 1;
    update();
}

void SearchAnimation::advance()
{
    m_frame = m_frame % frameCount + 1;
    update();
}

void SearchAnimation::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn in a 16 x 16 box centred in the control.
    painter.translate((width() - 16) / 2.0, (height() - 16) / 2.0);

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x24, 0x3b, 0x6b));
    painter.drawRect(QRectF(1, 2, 12, 9));
    painter.setBrush(QColor(0x7f, 0xc4, 0xf0));
    painter.drawRect(QRectF(2, 3, 10, 7));
    painter.setBrush(QColor(0x5a, 0x66, 0x78));
    painter.drawRect(QRectF(5, 11, 4, 1));
    painter.drawRect(QRectF(3, 12, 8, 1.5));

    // The lens circles the screen's middle, one eighth of a turn per frame, starting at the top.
    const double angle = (m_frame - 1) * 2 * M_PI / frameCount - M_PI / 2;
    const QPointF lens(7 + 3 * std::cos(angle), 6.5 + 3 * std::sin(angle));
    painter.setPen(QPen(QColor(0x40, 0x30, 0x20), 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(lens + QPointF(2.4, 2.4), lens + QPointF(5.2, 5.2));
    painter.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.2));
    painter.setBrush(QColor(255, 255, 255, 150));
    painter.drawEllipse(lens, 2.8, 2.8);
}
