#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The information window: explains remote support. Shown modally for one showing and then freed
// by the main window; its one button, Escape, Enter, space and the title bar close it.
class TformNapoveda : public QDialog
{
    Q_OBJECT
public:
    explicit TformNapoveda(QWidget* owner = nullptr);

    void btnZavritClick();
    void btnZavritKeyPress(QChar key);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QLabel* addLabel(const char* name, const QRect& box, const QString& text);
    void centre();

    QPushButton* m_btnZavrit = nullptr;
    bool m_placed = false;
    bool m_frameSettled = false;
    QSize m_placedFrame;
};
