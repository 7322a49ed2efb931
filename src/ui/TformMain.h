#pragma once

#include "control/Presentation.h"

#include <QTextBlockFormat>
#include <QWidget>

class ClickableLabel;
class LedLamp;
class MainWindowHandlers;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTextEdit;
class SearchAnimation;
class SwitchOffGate;
class ExchangeInputGate;

// The program's main window. The support logic changes it only through Presentation and hears
// of the toggle button and of close requests through MainWindowHandlers.
class TformMain : public QWidget, public Presentation
{
    Q_OBJECT
public:
    // Lines the log keeps; many days of a busy session, yet a bounded memory.
    static constexpr int maxLogLines = 1000;

    explicit TformMain(QWidget* parent = nullptr);

    // Not owned; may stay unset, then the button does nothing and closing is always allowed.
    void setHandlers(MainWindowHandlers* handlers) { m_handlers = handlers; }

    // Moves the window by FormPlacement from its current outer size. Done by itself on the first
    // showing, when the frame is known; calling it earlier places it by the client size.
    void placeOnScreen();

    void labelViceInformaciClick();

    void setStatusText(const QString& text) override;
    void setDurationText(const QString& text) override;
    void setConnectionId(const QString& text) override;

    void setServerText(const QString& text) override;
    void setOperatorCount(const QString& text) override;
    void setLamp(bool on) override;
    void startAnimation() override;
    void stopAnimation() override;
    void setProgress(int position) override;
    void stepProgress() override;
    void setButtonCaption(const QString& text) override;
    void setSupportFlag(int flag) override;

    void appendLogLine(const QString& line) override;
    void requestAttention() override;

    // Lets the user's switch-off through while the answer poll waits.
    ExchangeInputGate* switchOffGate() const;

    // What the window shows, read back for tests only: the logic keeps its own state.
    QString connectionId() const;
    int supportFlag() const;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void createTop();
    void createMain();
    void createBottom();
    // Names, relations and the help key for assistive technology; nothing visible changes.
    void setupAccessibility();
    // Tells assistive technology that a value the user waits for has changed, wherever the focus is.
    void announceChange(QLabel* value, const QString& before);

    MainWindowHandlers* m_handlers = nullptr;
    bool m_placed = false;
    bool m_frameSettled = false;
    QSize m_placedFrame;

    QFrame* m_panelTop = nullptr;
    QFrame* m_panelMain = nullptr;
    QFrame* m_panelBottom = nullptr;
    QLabel* m_labelStav = nullptr;
    QLabel* m_labelTrvani = nullptr;
    QLabel* m_labelIDSpojeni = nullptr;
    QLabel* m_labelRemoteServer = nullptr;
    QLabel* m_labelOperators = nullptr;
    LedLamp* m_LED = nullptr;
    SearchAnimation* m_Animate = nullptr;
    QProgressBar* m_pb = nullptr;
    QPushButton* m_btnSpustit = nullptr;
    QTextEdit* m_memoLog = nullptr;
    QTextBlockFormat m_logLine;
    SwitchOffGate* m_switchOffGate = nullptr;
    QStatusBar* m_statusRegion = nullptr; // StatusBar1
};
