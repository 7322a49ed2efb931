#include "control/MessageCatalogue.h"
#include "control/SupportComponents.h"
#include "FakeIdentitySystem.h"
#include "ScriptedDialogs.h"
#include "TestHttpServer.h"
#include "ui/TformMain.h"

#include <qpa/qwindowsysteminterface.h>
#include <QPushButton>
#include <QTest>

namespace MC = MessageCatalogue;

// A click the user makes while an exchange with the helpdesk runs must wait until the exchange is
// over: it must not start a second submission inside the first, nor be lost.
class TestInputDuringExchange : public QObject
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

void TestInputDuringExchange::clickDuringSubmissionIsHandledAfterIt()
{
    TestHttpServer server;
    server.route("/helpdesk/request_add.php", TestHttpResponse::ok("A17"));
    server.route("/helpdesk/request_confirm.php", TestHttpResponse::ok("<begin><parametry></parametry>"));
    server.route("/helpdesk/request_delete_id.php", TestHttpResponse::ok({}));

    ConnectionSettings settings;
    settings.serverHost = server.hostAndPort();
    settings.webPrefix = QStringLiteral("/helpdesk/");
    settings.connectInterval = 1000;
    settings.operatorsInterval = 0;

    TformMain window;
    ScriptedDialogs dialogs;
    SupportOptions options;
    options.identity = std::make_unique<FakeIdentitySystem>();
    SupportComponents components(settings, window, dialogs, std::move(options));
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
        if (request.path() != "/helpdesk/request_add.php")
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
    QCOMPARE(server.requests().last().path(), "/helpdesk/request_delete_id.php");
    QCOMPARE(server.requests().last().body, "id=A17");
    QCOMPARE(server.requestCount(), 2);
}

QTEST_MAIN(TestInputDuringExchange)
#include "tst_inputduringexchange.moc"
