#include "SearchAnimation.h"

#include <QPainter>

namespace {
constexpr int frameInterval = 125; // ms: one turn of the magnifier a second

// Where the lens stands for each frame, as a unit step from the screen's middle: one eighth of a turn
// per frame, starting at the top. Written out rather than computed, so that drawing the window needs
// nothing of the maths library, whose sine tables would otherwise be loaded for this alone.
constexpr double diagonal = 0.70710678118654752440; // cos 45°
constexpr QPointF lensDirection[SearchAnimation::frameCount] = {
    {0, -1}, {diagonal, -diagonal}, {1, 0},  {diagonal, diagonal},
    {0, 1},  {-diagonal, diagonal}, {-1, 0}, {-diagonal, -diagonal},
};
} // namespace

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

    // The lens circles the screen's middle.
    const QPointF lens = QPointF(7, 6.5) + 3 * lensDirection[m_frame - 1];
    painter.setPen(QPen(QColor(0x40, 0x30, 0x20), 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(lens + QPointF(2.4, 2.4), lens + QPointF(5.2, 5.2));
    painter.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.2));
    painter.setBrush(QColor(255, 255, 255, 150));
    painter.drawEllipse(lens, 2.8, 2.8);
}
