#include "QtDialogs.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

namespace {

// The texts keep their LF CR pairs; the box wants one line break for each, and a stray CR would
// show as a box or an extra break depending on the platform.
QString displayText(QString text)
{
    text.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

int runCentred(QMessageBox& box)
{
    box.adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = box.frameGeometry();
        frame.moveCenter(screen->geometry().center());
        box.move(frame.topLeft());
    }
    return box.exec();
}

} // namespace

bool QtDialogs::askYesNo(const QString& caption, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, caption, displayText(text), QMessageBox::Yes | QMessageBox::No);
    box.setWindowModality(Qt::ApplicationModal);
    return runCentred(box) == QMessageBox::Yes;
}

void QtDialogs::showError(const QString& caption, const QString& text)
{
    QMessageBox box(QMessageBox::Critical, caption, displayText(text), QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    runCentred(box);
}
