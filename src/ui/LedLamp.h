#pragma once

#include <QColor>
#include <QWidget>

// A round indicator lamp drawn centred in the control: lime when on, red when off. It never blinks.
class LedLamp : public QWidget
{
    Q_OBJECT
public:
    explicit LedLamp(QWidget* parent = nullptr);

    void setOn(bool on);
    bool isOn() const { return m_on; }
    QColor colour() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateAccessibleTexts();

    bool m_on = false;
};
