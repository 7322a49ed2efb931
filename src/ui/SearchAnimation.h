#pragma once

#include <QTimer>
#include <QWidget>

// A 16 x 16 looping search clip: a magnifier circling over a small screen, eight frames. When
// stopped it stands still on frame 1.
class SearchAnimation : public QWidget
{
    Q_OBJECT
public:
    static constexpr int frameCount = 8;

    explicit SearchAnimation(QWidget* parent = nullptr);

    void start(); // does nothing while already playing
    void stop();  // does nothing while already stopped
    bool isPlaying() const { return m_timer.isActive(); }
    int currentFrame() const { return m_frame; } // 1 to frameCount

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void advance();

    QTimer m_timer;
    int m_frame = 1;
};
