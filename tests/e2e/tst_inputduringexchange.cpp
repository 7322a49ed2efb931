#include "control/MessageCatalogue.h"
#include "control/SupportComponents.h"
#include "ScriptedDialogs.h"
#include "SupportRig.h"
#include "TestHttpServer.h"
#include "ui/TformMain.h"

#include <qpa/qwindowsysteminterface.h>
#include <QPushButton>
#include <QTest>

namespace MC = MessageCatalogue;

// A click the user makes while an exchange with the helpdesk runs must wait until the exchange is
// over: it must not start a second submission inside the first, nor be lost.
class InputDuringExchangeTest : public QObject
{
    Q_OBJECT

private slots:
    void clickDuringSubmissionIsHandledAfterIt();
};

namespace {

// A real mouse click as the window system delivers it: queued, so an event loop that excludes
// user input leaves it waiting.
void queueWindowSystemClick(QWidget* widget)
{
    QWindow* window = widget->window()->windowHandle();
    const QPointF local = widget->mapTo(widget->window(), widget->rect().center());
    const QPointF global = widget->mapToGlobal(widget->rect().center());
    QWindowSystemInterface::handleMouseEvent(window, local, global, Qt::LeftButton, Qt::LeftButton,
                                             QEvent::MouseButtonPress);
    QWindowSystemInterface::handleMouseEvent(window, local, global, Qt::NoButton, Qt::LeftButton,
                                             QEvent::MouseButtonRelease);
}

} // namespace

void InputDuringExchangeTest::clickDuringSubmissionIsHandledAfterIt()
{
    TestHttpServer server;
    routeWaitingHelpdesk(server);

    TformMain window;
    ScriptedDialogs dialogs;
    SupportComponents components(rigSettings(server.hostAndPort(), 1000), window, dialogs, rigOptions());
    window.setHandlers(&components.controller());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* button = window.findChild<QPushButton*>(QStringLiteral("btnSpustit"));
    QVERIFY(button);

    // The add request is answered only after the click has been queued and the exchange has had
    // every chance to deliver it.
    bool flagWhileWaiting = false;
    int addsWhileWaiting = 0;
    server.onRequest = [&](const TestHttpRequest& request) {
        if (request.path() != HelpdeskPaths::Add)
            return;
        server.holdAnswers(true);
        queueWindowSystemClick(button);
        QTimer::singleShot(300, &server, [&] {
            flagWhileWaiting = window.supportFlag() == 1;
            addsWhileWaiting = server.requestCount();
            server.holdAnswers(false);
            server.releaseHeld();
        });
    };
    dialogs.answers = {true};
    QTest::mouseClick(button, Qt::LeftButton);

    // The submission finished undisturbed...
    QVERIFY(flagWhileWaiting);
    QCOMPARE(addsWhileWaiting, 1);
    QCOMPARE(window.connectionId(), "A17");
    QCOMPARE(dialogs.questionCount(), 1);
    // ...and then the held click switched support off, withdrawing the ID it assigned.
    QTRY_COMPARE(window.supportFlag(), 0);
    QCOMPARE(server.requests().last().path(), HelpdeskPaths::Delete);
    QCOMPARE(server.requests().last().body, "id=A17");
    QCOMPARE(server.requestCount(), 2);
}

QTEST_MAIN(InputDuringExchangeTest)
#include "tst_inputduringexchange.moc"
