#pragma once

#include "control/ExchangeInputGate.h"

class QPushButton;
class QWidget;

// While the answer poll waits, the user's switch-off on the main window goes through at once (a left
// click, Enter, or Space on the toggle while support is on; "Vypnout podporu" has no mnemonic); every
// other input to the main window waits for the poll's end. Boxes above it answer at once.
class SwitchOffGate : public ExchangeInputGate
{
public:
    SwitchOffGate(QWidget& window, QPushButton& toggle, QWidget& log);

protected:
    bool passes(QObject* receiver, QEvent* event) const override;
    bool guards(QObject* receiver) const override;

private:
    bool supportOn() const;
    bool isToggleClick(QObject* receiver, QEvent* event) const;
    bool isToggleKey(QObject* receiver, QEvent* event) const;

    QWidget& m_window;
    QPushButton& m_toggle;
    QWidget& m_log;
};
