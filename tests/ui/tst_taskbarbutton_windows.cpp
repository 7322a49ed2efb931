// The main window's task bar button on Qt's windows platform, under Wine's null display driver, which keeps
// the windows, their owners, showing, minimising and activation as Windows does without showing anything.
// Which windows get a button is read by the shell's own rule.

#include "control/MainWindowHandlers.h"
#include "control/MessageCatalogue.h"
#include "TaskbarButton.h"
#include "TformMain.h"
#include "TformNapoveda.h"

#include <QApplication>
#include <QTest>

#include <iterator>
#include <optional>

#include <windows.h>

namespace {

namespace MC = MessageCatalogue;

const QString ProgramName = QStringLiteral("Telvora");

class CloseHandlers : public MainWindowHandlers
{
public:
    int closeQueries = 0;
    bool allowClose = true;

    void btnSpustitClick() override {}
    bool FormCloseQuery() override
    {
        ++closeQueries;
        return allowClose;
    }
};

HWND handleOf(QWidget& window)
{
    return reinterpret_cast<HWND>(window.winId());
}

QString titleOf(HWND window)
{
    wchar_t text[256];
    return QString::fromWCharArray(text, GetWindowTextW(window, text, int(std::size(text))));
}

// The shell's rule for a task bar button and an Alt+Tab entry: a shown window that may be activated, marked
// as an application window, or else owned by none and no tool window.
bool listed(HWND window)
{
    const LONG_PTR exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
    if (!IsWindowVisible(window) || (exStyle & WS_EX_NOACTIVATE))
        return false;
    return (exStyle & WS_EX_APPWINDOW) || (!GetWindow(window, GW_OWNER) && !(exStyle & WS_EX_TOOLWINDOW));
}

// The titles of this program's buttons on the task bar.
QStringList listedTitles()
{
    QStringList titles;
    EnumWindows(
        [](HWND window, LPARAM list) -> BOOL {
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            if (process == GetCurrentProcessId() && listed(window))
                reinterpret_cast<QStringList*>(list)->append(titleOf(window));
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&titles));
    return titles;
}

void showActive(TformMain& form)
{
    form.show();
    form.activateWindow();
    QTRY_VERIFY(form.isActiveWindow());
}

} // namespace

class TaskbarButtonTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCOMPARE(QGuiApplication::platformName(), QStringLiteral("windows")); }

    void listedUnderTheProgramsName_data()
    {
        QTest::addColumn<bool>("withButton");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("with the button's window") << true << QStringList{ProgramName};
        // What the main window alone gives: its title bar's text on the task bar.
        QTest::newRow("the main window alone") << false << QStringList{MC::WindowTitle};
    }

    void listedUnderTheProgramsName()
    {
        QFETCH(bool, withButton);
        QFETCH(QStringList, expected);
        TformMain form;
        std::optional<TaskbarButton> button;
        if (withButton)
            button.emplace(form, ProgramName);
        showActive(form);

        QCOMPARE(listedTitles(), expected);
        QCOMPARE(titleOf(handleOf(form)), MC::WindowTitle);
    }

    void informationWindowHasNoButton()
    {
        TformMain form;
        TaskbarButton button(form, ProgramName);
        showActive(form);
        TformNapoveda information(&form);
        information.show();
        QVERIFY(IsWindowVisible(handleOf(information)));

        QCOMPARE(listedTitles(), QStringList{ProgramName});
    }

    // Shown again after a hide, the main window is owned again (Qt makes each window it shows unowned).
    void followsTheMainWindowsShowing()
    {
        TformMain form;
        TaskbarButton button(form, ProgramName);
        showActive(form);
        form.hide();
        QCOMPARE(listedTitles(), QStringList{});
        showActive(form);

        QCOMPARE(listedTitles(), QStringList{ProgramName});
    }

    void minimisedAndRestored_data()
    {
        QTest::addColumn<bool>("fromTheTaskbar");
        QTest::newRow("a click on the task bar button") << true;
        QTest::newRow("a second start") << false;
    }

    void minimisedAndRestored()
    {
        QFETCH(bool, fromTheTaskbar);
        TformMain form;
        TaskbarButton taskbarButton(form, ProgramName);
        showActive(form);
        const HWND main = handleOf(form);
        const HWND button = GetWindow(main, GW_OWNER);
        QVERIFY(button);

        // The title bar's minimise button, or its system menu.
        SendMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        QVERIFY2(IsIconic(button), "the button's window is minimised to the task bar");
        QVERIFY2(!IsWindowVisible(main), "the main window goes with it");
        QVERIFY2(!IsIconic(main), "the main window is not minimised onto the desktop by itself");
        QCOMPARE(listedTitles(), QStringList{ProgramName});

        if (fromTheTaskbar)
            SendMessageW(button, WM_SYSCOMMAND, SC_RESTORE, 0);
        else
            TaskbarButton::restore(form);
        QVERIFY(!IsIconic(button));
        QVERIFY(IsWindowVisible(main));
        QTRY_VERIFY2(form.isActiveWindow(), "the focus passes on to the main window");
        QCOMPARE(GetWindow(main, GW_OWNER), button);
    }

    void restoringAWindowThatIsNotMinimisedChangesNothing()
    {
        TformMain form;
        TaskbarButton taskbarButton(form, ProgramName);
        showActive(form);

        TaskbarButton::restore(form);
        QVERIFY(form.isActiveWindow());
        QVERIFY(!IsIconic(GetWindow(handleOf(form), GW_OWNER)));
    }

    // The task bar button's "Close window" asks as the main window's close does.
    void closedFromTheButton_data()
    {
        QTest::addColumn<bool>("allowClose");
        QTest::newRow("allowed") << true;
        QTest::newRow("refused") << false;
    }

    void closedFromTheButton()
    {
        QFETCH(bool, allowClose);
        TformMain form;
        CloseHandlers handlers;
        handlers.allowClose = allowClose;
        form.setHandlers(&handlers);
        TaskbarButton taskbarButton(form, ProgramName);
        showActive(form);
        const HWND main = handleOf(form);

        SendMessageW(GetWindow(main, GW_OWNER), WM_SYSCOMMAND, SC_CLOSE, 0);
        QTRY_COMPARE(handlers.closeQueries, 1);
        QCOMPARE(form.isVisible(), !allowClose);
        QCOMPARE(listedTitles(), allowClose ? QStringList{} : QStringList{ProgramName});
    }

    void goneBeforeTheMainWindow()
    {
        TformMain form;
        std::optional<TaskbarButton> button(std::in_place, form, ProgramName);
        showActive(form);
        const HWND main = handleOf(form);

        button.reset();
        QVERIFY(IsWindow(main));
        QVERIFY(IsWindowVisible(main));
        QCOMPARE(GetWindow(main, GW_OWNER), HWND(nullptr));
    }
};

QTEST_MAIN(TaskbarButtonTest)
#include "tst_taskbarbutton_windows.moc"
