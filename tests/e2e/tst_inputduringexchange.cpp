#include "control/MessageCatalogue.h"
#include "control/SupportComponents.h"
#include "helpdesk/HelpdeskNetwork.h"
#include "ScriptedDialogs.h"
#include "SlowProxyFactory.h"
#include "SupportRig.h"
#include "TestHttpServer.h"
#include "ui/TformMain.h"

#include <QElapsedTimer>
#include <QLabel>
#include <qpa/qwindowsysteminterface.h>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

namespace MC = MessageCatalogue;

// A click the user makes while an exchange with the helpdesk runs must wait until the exchange is
// over: it must not start a second submission inside the first, nor be lost. Only the switch-off
// while the poll waits for the operator's answer goes through at once: no answer may overtake it.
class InputDuringExchangeTest : public QObject
{
    Q_OBJECT

private slots:
    void clickDuringSubmissionIsHandledAfterIt();
    void switchOffDuringThePollIsNotOvertaken_data();
    void switchOffDuringThePollIsNotOvertaken();
    void otherInputDuringThePollWaits();
    void inputDuringASlowProxyLookUp();
};

namespace {

// A real mouse click as the window system delivers it: queued, so an event loop that excludes
// user input leaves it waiting.
void queueWindowSystemClick(QWidget* widget, Qt::MouseButton button = Qt::LeftButton)
{
    QWindow* window = widget->window()->windowHandle();
    const QPointF local = widget->mapTo(widget->window(), widget->rect().center());
    const QPointF global = widget->mapToGlobal(widget->rect().center());
    QWindowSystemInterface::handleMouseEvent(window, local, global, button, button, QEvent::MouseButtonPress);
    QWindowSystemInterface::handleMouseEvent(window, local, global, Qt::NoButton, button,
                                             QEvent::MouseButtonRelease);
}

// A key as the window system delivers it, queued like the click.
void queueWindowSystemKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    QWindow* window = widget->window()->windowHandle();
    QWindowSystemInterface::handleKeyEvent(window, QEvent::KeyPress, key, modifiers, text);
    QWindowSystemInterface::handleKeyEvent(window, QEvent::KeyRelease, key, modifiers, text);
}

SupportOptions optionsFor(TformMain& window)
{
    SupportOptions options = rigOptions();
    options.switchOffGate = window.switchOffGate();
    return options;
}

} // namespace

void InputDuringExchangeTest::clickDuringSubmissionIsHandledAfterIt()
{
    TestHttpServer server;
    routeWaitingHelpdesk(server);

    TformMain window;
    ScriptedDialogs dialogs;
    SupportComponents components(rigSettings(server.hostAndPort(), 1000), window, dialogs,
                                 optionsFor(window));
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

void InputDuringExchangeTest::switchOffDuringThePollIsNotOvertaken_data()
{
    QTest::addColumn<QString>("input");
    QTest::newRow("click") << "click";
    QTest::newRow("Enter") << "enter";
    QTest::newRow("Space on the toggle") << "space";
}

void InputDuringExchangeTest::switchOffDuringThePollIsNotOvertaken()
{
    QFETCH(QString, input);
    // Where an operator's viewer would listen: an answer acted on would start the stand-in against it.
    QTcpServer viewer;
    QVERIFY(viewer.listen(QHostAddress::LocalHost));
    TestHttpServer server;
    routeAcceptingHelpdesk(server, viewer.serverPort());

    TformMain window;
    ScriptedDialogs dialogs;
    SupportComponents components(rigSettings(server.hostAndPort(), 50), window, dialogs, optionsFor(window));
    window.setHandlers(&components.controller());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* button = window.findChild<QPushButton*>(QStringLiteral("btnSpustit"));

    // The operator's answer is on its way but held; the user switches off meanwhile.
    QElapsedTimer sinceInput;
    qint64 withdrawnAfterMs = -1;
    server.onRequest = [&](const TestHttpRequest& request) {
        if (request.path() == HelpdeskPaths::Delete) {
            withdrawnAfterMs = sinceInput.elapsed();
            server.holdAnswers(false); // the withdrawal is answered; the held answer stays held
        }
        if (request.path() != HelpdeskPaths::Confirm || server.heldCount() > 0)
            return;
        server.holdAnswers(true);
        sinceInput.start();
        if (input == "click")
            queueWindowSystemClick(button);
        else if (input == "enter")
            queueWindowSystemKey(button, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        else
            queueWindowSystemKey(button, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    };
    dialogs.answers = {true};
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(window.supportFlag(), 1);

    // Switched off and withdrawn while the answer is still held back.
    QTRY_COMPARE(window.supportFlag(), 0);
    QCOMPARE(server.heldCount(), 1);
    QCOMPARE(requestCountTo(server, HelpdeskPaths::Delete), 1);
    // Not held until the poll's no-progress bound ended it: the input itself ended the poll.
    QVERIFY2(withdrawnAfterMs < HelpdeskNetwork::DefaultStallTimeoutMs / 2,
             QByteArray::number(withdrawnAfterMs).constData());
    QCOMPARE(server.requests().last().body, "id=A17");

    // The answer that arrives now starts nothing.
    server.onRequest = nullptr;
    server.holdAnswers(false);
    server.releaseHeld();
    QTRY_COMPARE(server.heldCount(), 0);
    QCOMPARE(components.remoteControl().state(), ServerLauncher::State::Ready);
    QVERIFY(!viewer.hasPendingConnections());
    QCOMPARE(dialogs.questionCount(), 1);
}

// A right click on the toggle is no switch-off: it waits for the poll like any other input.
void InputDuringExchangeTest::otherInputDuringThePollWaits()
{
    TestHttpServer server;
    routeWaitingHelpdesk(server);
    TformMain window;
    ScriptedDialogs dialogs;
    SupportComponents components(rigSettings(server.hostAndPort(), 50), window, dialogs, optionsFor(window));
    window.setHandlers(&components.controller());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* button = window.findChild<QPushButton*>(QStringLiteral("btnSpustit"));

    bool flagWhileHeld = false;
    int pollsWhileHeld = 0;
    bool clicked = false;
    bool released = false;
    server.onRequest = [&](const TestHttpRequest& request) {
        if (request.path() != HelpdeskPaths::Confirm || clicked)
            return;
        clicked = true;
        server.holdAnswers(true);
        queueWindowSystemClick(button, Qt::RightButton);
        QTimer::singleShot(300, &server, [&] {
            flagWhileHeld = window.supportFlag() == 1;
            pollsWhileHeld = requestCountTo(server, HelpdeskPaths::Confirm);
            server.holdAnswers(false);
            server.releaseHeld();
            released = true;
        });
    };
    dialogs.answers = {true};
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY(released);
    QVERIFY(flagWhileHeld);
    // Had the click ended the poll, the next tick would have asked again meanwhile.
    QCOMPARE(pollsWhileHeld, 1);
    QVERIFY(QTest::qWaitFor([&] { return requestCountTo(server, HelpdeskPaths::Confirm) >= 3; }, 5000));
    QCOMPARE(window.supportFlag(), 1);
    QCOMPARE(requestCountTo(server, HelpdeskPaths::Delete), 0);
}

// The system's proxy look-up can take seconds (Windows may search the network for a proxy script): the
// window answers keys and clicks all the while, and the count goes out once the look-up has answered.
void InputDuringExchangeTest::inputDuringASlowProxyLookUp()
{
    TestHttpServer server;
    server.route(HelpdeskPaths::Operators, TestHttpResponse::ok("<begin><operators>4</operators>"));
    const auto lookUp = std::make_shared<SlowProxyFactory>(3000);
    TformMain window;
    ScriptedDialogs dialogs;
    SupportOptions options = optionsFor(window);
    options.proxyFactory = lookUp;
    SupportComponents components(rigSettings(server.hostAndPort(), 1000), window, dialogs,
                                 std::move(options));
    window.setHandlers(&components.controller());
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto* log = window.findChild<QTextEdit*>(QStringLiteral("memoLog"));
    auto* count = window.findChild<QLabel*>(QStringLiteral("labelOperators"));
    QVERIFY(log && count);

    components.FormCreate();
    QTRY_COMPARE(lookUp->asked(), 1);
    // A click into the log, then Ctrl+A selecting all of it, as the window system delivers them.
    queueWindowSystemClick(log->viewport());
    QTRY_COMPARE(window.focusWidget(), static_cast<QWidget*>(log));
    QVERIFY(!log->textCursor().hasSelection());
    queueWindowSystemKey(log, Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
    QTRY_VERIFY(log->textCursor().hasSelection());
    QCOMPARE(lookUp->answered(), 0);
    QCOMPARE(server.requestCount(), 0);

    lookUp->release();
    QTRY_COMPARE_WITH_TIMEOUT(count->text(), QStringLiteral("4"), 20000);
    QCOMPARE(lookUp->urls(), QList<QUrl>{QUrl(server.url(QString::fromLatin1(HelpdeskPaths::Operators)))});
}

QTEST_MAIN(InputDuringExchangeTest)
#include "tst_inputduringexchange.moc"
