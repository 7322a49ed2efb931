#include "control/MessageCatalogue.h"
#include "control/SupportComponents.h"
#include "helpdesk/HelpdeskNetwork.h"
#include "SupportRig.h"
#include "TestHttpServer.h"
#include "ui/QtDialogs.h"
#include "ui/TformMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <qpa/qwindowsysteminterface.h>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace MC = MessageCatalogue;

namespace {

enum class Input
{
    Enter,
    ClickYes,
};

// Mouse and keys as the window system delivers them: queued, and filtered like the user's own.
void queueClick(QWidget* widget)
{
    QWindow* window = widget->window()->windowHandle();
    const QPointF local = widget->mapTo(widget->window(), widget->rect().center());
    const QPointF global = widget->mapToGlobal(widget->rect().center());
    QWindowSystemInterface::handleMouseEvent(window, local, global, Qt::LeftButton, Qt::LeftButton,
                                             QEvent::MouseButtonPress);
    QWindowSystemInterface::handleMouseEvent(window, local, global, Qt::NoButton, Qt::LeftButton,
                                             QEvent::MouseButtonRelease);
}

void queueEnter(QWidget* widget)
{
    QWindow* window = widget->window()->windowHandle();
    QWindowSystemInterface::handleKeyEvent(window, QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier,
                                           QStringLiteral("\r"));
    QWindowSystemInterface::handleKeyEvent(window, QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier,
                                           QStringLiteral("\r"));
}

// Answers each real message box that opens with the user's input, and notes what it answered. A box
// that the input does not close is closed by the program after a few seconds, so that a box the user
// could not answer fails the test instead of hanging it.
class BoxAnswerer : public QObject
{
public:
    static constexpr int GiveUpAfterMs = HelpdeskNetwork::DefaultStallTimeoutMs / 2;

    explicit BoxAnswerer(QList<Input> inputs) : m_inputs(std::move(inputs))
    {
        m_watch.setInterval(10);
        connect(&m_watch, &QTimer::timeout, this, [this] { lookForBox(); });
        m_watch.start();
    }

    QStringList answered;   // the captions of the boxes the input closed
    QStringList unanswered; // the captions of the boxes that had to be closed for it

private:
    void lookForBox()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box == m_current || m_inputs.isEmpty())
            return;
        m_current = box;
        const QString caption = box->windowTitle();
        connect(box, &QDialog::finished, this, [this, caption] {
            if (!m_forcing)
                answered.append(caption);
        });
        if (m_inputs.takeFirst() == Input::Enter)
            queueEnter(box);
        else
            queueClick(box->button(QMessageBox::Yes));
        QTimer::singleShot(GiveUpAfterMs, this, [this, box = QPointer<QMessageBox>(box), caption] {
            if (!box || !box->isVisible())
                return;
            unanswered.append(caption);
            m_forcing = true;
            box->done(QMessageBox::Yes);
            m_forcing = false;
        });
    }

    QList<Input> m_inputs;
    QTimer m_watch;
    QPointer<QMessageBox> m_current;
    bool m_forcing = false;
};

// The real window and the real boxes against a helpdesk whose operator's answer is held back.
struct WaitingPoll
{
    TestHttpServer server;
    TformMain window;
    QtDialogs dialogs;
    std::unique_ptr<SupportComponents> components;

    WaitingPoll()
    {
        routeWaitingHelpdesk(server);
        SupportOptions options = rigOptions();
        options.switchOffGate = window.switchOffGate();
        components = std::make_unique<SupportComponents>(rigSettings(server.hostAndPort(), 50), window,
                                                         dialogs, std::move(options));
        window.setHandlers(&components->controller());
        window.show();
    }

    QPushButton* toggle() const { return window.findChild<QPushButton*>(QStringLiteral("btnSpustit")); }

    // Calls `whilePollWaits` once the first poll has reached the server and its answer is held.
    void switchOn(std::function<void()> whilePollWaits)
    {
        server.onRequest = [this, whilePollWaits](const TestHttpRequest& request) {
            if (request.path() == HelpdeskPaths::Delete)
                server.holdAnswers(false); // the withdrawal is answered; the poll's answer stays held
            if (request.path() != HelpdeskPaths::Confirm || server.heldCount() > 0)
                return;
            server.holdAnswers(true);
            whilePollWaits();
        };
        QTest::mouseClick(toggle(), Qt::LeftButton);
    }

    // Lets the held answer go, so that the poll beneath the boxes ends.
    void releasePoll()
    {
        server.onRequest = nullptr;
        server.holdAnswers(false);
        server.releaseHeld();
    }
};

} // namespace

// A box or question opened while the poll waits for the operator's answer takes the user's keys and
// clicks at once: the input held back for the poll is only the main window's.
class BoxesDuringPollTest : public QObject
{
    Q_OBJECT

private slots:
    void closeQuestionAnswersAtOnce_data();
    void closeQuestionAnswersAtOnce();
    void failedWithdrawalBoxAnswersAtOnce();
};

void BoxesDuringPollTest::closeQuestionAnswersAtOnce_data()
{
    QTest::addColumn<Input>("input");
    QTest::newRow("Enter") << Input::Enter;
    QTest::newRow("click on Yes") << Input::ClickYes;
}

void BoxesDuringPollTest::closeQuestionAnswersAtOnce()
{
    QFETCH(Input, input);
    WaitingPoll rig;
    QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
    BoxAnswerer answerer({Input::Enter, input});

    // The window manager's close (Alt+F4) while the poll waits.
    rig.switchOn([&] { QWindowSystemInterface::handleCloseEvent(rig.window.windowHandle()); });
    QCOMPARE(rig.window.supportFlag(), 1);

    QTRY_VERIFY(!rig.window.isVisible());
    QCOMPARE(answerer.unanswered, QStringList{});
    QCOMPARE(answerer.answered, (QStringList{MC::ConsentCaption, MC::CloseCaption}));
    QCOMPARE(rig.window.supportFlag(), 0);
    QCOMPARE(requestCountTo(rig.server, HelpdeskPaths::Delete), 1);
    rig.releasePoll();
    QTRY_COMPARE(rig.server.heldCount(), 0);
}

void BoxesDuringPollTest::failedWithdrawalBoxAnswersAtOnce()
{
    WaitingPoll rig;
    QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
    rig.server.route(HelpdeskPaths::Delete,
                     TestHttpResponse::misbehaving(TestHttpResponse::Behaviour::ResetAtOnce));
    BoxAnswerer answerer({Input::Enter, Input::Enter});

    // Enter on "Vypnout podporu" while the poll waits; the withdrawal fails and its box opens.
    rig.switchOn([&] { queueEnter(rig.toggle()); });

    QTRY_COMPARE(rig.window.supportFlag(), 0);
    QCOMPARE(answerer.unanswered, QStringList{});
    QCOMPARE(answerer.answered, (QStringList{MC::ConsentCaption, MC::SendErrorCaption}));
    // Qt sends a request once more when the connection is reset before any answer.
    QVERIFY(requestCountTo(rig.server, HelpdeskPaths::Delete) >= 1);
    rig.releasePoll();
    QTRY_COMPARE(rig.server.heldCount(), 0);
    QVERIFY(rig.window.isVisible());
}

QTEST_MAIN(BoxesDuringPollTest)
#include "tst_boxesduringpoll.moc"
