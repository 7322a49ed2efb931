// The main window asks for attention on Qt's windows platform as on Linux: the platform window is marked
// alerting, which is when Qt flashes its task bar button (FlashWindowEx), and only while it is inactive.

#include "TformMain.h"

#include <QApplication>
#include <qpa/qplatformwindow.h>
#include <QTest>
#include <QWindow>

namespace {

bool alerting(const QWidget& widget)
{
    return widget.windowHandle() && widget.windowHandle()->handle() &&
           widget.windowHandle()->handle()->isAlertState();
}

} // namespace

class AttentionTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCOMPARE(QGuiApplication::platformName(), QStringLiteral("windows")); }

    void whileTheWindowIsInactive()
    {
        TformMain form;
        // Shown behind the program the user works in, as after switching to it.
        form.setAttribute(Qt::WA_ShowWithoutActivating);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(!form.isActiveWindow());

        form.requestAttention();
        QVERIFY(alerting(form));
        // The user's switch to the window ends the alert.
        form.activateWindow();
        QTRY_VERIFY(form.isActiveWindow());
        QTRY_VERIFY(!alerting(form));
    }

    void notWhileItIsActive()
    {
        TformMain form;
        form.show();
        form.activateWindow();
        QTRY_VERIFY(form.isActiveWindow());

        form.requestAttention();
        QVERIFY(!alerting(form));
    }
};

QTEST_MAIN(AttentionTest)
#include "tst_attention_windows.moc"
