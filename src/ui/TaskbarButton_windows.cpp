// Windows lists on its task bar and in Alt+Tab every shown window that no other window owns and that is no
// tool window, under its title. The button's window is such a window, titled with the program's name; it owns
// the main window, so the main window is not listed. It is never seen: it has no size and lies under the main
// window's middle (an owned window always stays above its owner), and it hands the focus on to the main
// window.

#include "TaskbarButton.h"

#include <QApplication>
#include <QString>
#include <QWidget>

#include <cwchar>
#include <iterator>

#include <windows.h>

namespace {

const wchar_t ButtonClass[] = L"TelvoraTaskbarButton";
// Posted by the button's window to itself when it is activated: the focus moves on once the activation is
// done.
constexpr UINT PassFocusOn = WM_APP + 1;

HWND mainWindowOf(HWND button)
{
    return reinterpret_cast<HWND>(GetWindowLongPtrW(button, GWLP_USERDATA));
}

LRESULT CALLBACK buttonWindowProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam)
{
    const HWND mainWindow = mainWindowOf(button);
    if (!mainWindow)
        return DefWindowProcW(button, message, wParam, lParam);
    switch (message) {
    case WM_ACTIVATE:
        // Chosen on the task bar or with Alt+Tab: the user means the main window (HIWORD: minimised).
        if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam))
            PostMessageW(button, PassFocusOn, 0, 0);
        return 0;
    case PassFocusOn:
        // To the main window, or to the window last active over it (the information window, a question).
        if (GetActiveWindow() == button && !IsIconic(button))
            SetActiveWindow(GetLastActivePopup(mainWindow));
        return 0;
    case WM_CLOSE:
        // "Close window" on the button closes as the main window's close does, with its question; destroying
        // the button's window would destroy the main window under Qt.
        PostMessageW(mainWindow, WM_CLOSE, 0, 0);
        return 0;
    default:
        return DefWindowProcW(button, message, wParam, lParam);
    }
}

void registerButtonClass()
{
    WNDCLASSEXW buttonClass{};
    buttonClass.cbSize = sizeof(buttonClass);
    buttonClass.lpfnWndProc = buttonWindowProc;
    buttonClass.hInstance = GetModuleHandleW(nullptr);
    buttonClass.lpszClassName = ButtonClass;
    // The executable's icon (telvora.ico) at the sizes the task bar and Alt+Tab ask for; none in a test
    // program.
    buttonClass.hIcon = static_cast<HICON>(
        LoadImageW(buttonClass.hInstance, L"IDI_ICON1", IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
    buttonClass.hIconSm = static_cast<HICON>(LoadImageW(buttonClass.hInstance, L"IDI_ICON1", IMAGE_ICON,
                                                        GetSystemMetrics(SM_CXSMICON),
                                                        GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    RegisterClassExW(&buttonClass); // fails harmlessly when already registered
}

// The button's window that owns window, or none.
HWND buttonOf(const QWidget& window)
{
    const auto handle = reinterpret_cast<HWND>(window.internalWinId());
    const HWND owner = handle ? GetWindow(handle, GW_OWNER) : nullptr;
    wchar_t className[std::size(ButtonClass)] = {};
    if (!owner || !GetClassNameW(owner, className, int(std::size(className))) ||
        std::wcscmp(className, ButtonClass) != 0)
        return nullptr;
    return owner;
}

void flash(HWND button, DWORD flags)
{
    FLASHWINFO info{};
    info.cbSize = sizeof(info);
    info.hwnd = button;
    info.dwFlags = flags;
    FlashWindowEx(&info);
}

} // namespace

// The main window's messages that concern the button come here first: its window procedure is subclassed, as
// Qt hands sent messages (a click on the minimise button sends WM_SYSCOMMAND) to no application filter.
struct TaskbarButton::System
{
    HWND mainWindow = nullptr;
    HWND button = nullptr;
    WNDPROC qtWindowProc = nullptr;

    static LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* system = static_cast<System*>(GetPropW(window, ButtonClass));
        const WNDPROC qtWindowProc = system->qtWindowProc;
        if (message == WM_NCDESTROY) // Qt's close destroys the main window's handle
            system->release();
        else if (system->handled(message, wParam, lParam))
            return 0;
        return CallWindowProcW(qtWindowProc, window, message, wParam, lParam);
    }

    bool handled(UINT message, WPARAM wParam, LPARAM lParam) const
    {
        switch (message) {
        case WM_SHOWWINDOW:
            // Shown or hidden by the program (lParam 0), not along with the button's window. Qt makes a
            // window it shows unowned unless its transient parent is a Qt window, so it is owned again before
            // it appears.
            if (lParam == 0) {
                if (wParam)
                    SetWindowLongPtrW(mainWindow, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(button));
                ShowWindow(button, wParam ? SW_SHOWNA : SW_HIDE);
            }
            return false;
        case WM_SYSCOMMAND:
            // An owned window would minimise onto the desktop, beside the task bar: the button's window goes
            // there instead, as its button's click would take it, and hides the windows it owns meanwhile.
            if ((wParam & 0xFFF0) != SC_MINIMIZE)
                return false;
            SendMessageW(button, WM_SYSCOMMAND, SC_MINIMIZE, 0);
            return true;
        case WM_ACTIVATE:
            if (LOWORD(wParam) != WA_INACTIVE)
                flash(button, FLASHW_STOP);
            return false;
        case WM_WINDOWPOSCHANGED:
            if (!IsIconic(button))
                keepUnderMainWindow();
            return false;
        default:
            return false;
        }
    }

    void keepUnderMainWindow() const
    {
        RECT frame;
        if (!GetWindowRect(mainWindow, &frame))
            return;
        SetWindowPos(button, nullptr, (frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOACTIVATE);
    }

    // Gives the main window back to Qt alone; the button's window goes out of sight.
    void release()
    {
        if (!mainWindow)
            return;
        SetWindowLongPtrW(mainWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(qtWindowProc));
        RemovePropW(mainWindow, ButtonClass);
        // Destroying an owner destroys the windows it owns; the main window is Qt's to destroy.
        if (GetWindow(mainWindow, GW_OWNER) == button)
            SetWindowLongPtrW(mainWindow, GWLP_HWNDPARENT, 0);
        SetWindowLongPtrW(button, GWLP_USERDATA, 0);
        ShowWindow(button, SW_HIDE);
        mainWindow = nullptr;
    }
};

TaskbarButton::TaskbarButton(QWidget& mainWindow, const QString& title) : m_system(std::make_unique<System>())
{
    registerButtonClass();
    // A caption and a system menu with Minimise: the task bar's click and its menu minimise and restore it.
    m_system->button = CreateWindowExW(0, ButtonClass, reinterpret_cast<const wchar_t*>(title.utf16()),
                                       WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 0, 0,
                                       nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!m_system->button)
        return; // the main window keeps a button of its own, under its title
    const auto main = reinterpret_cast<HWND>(mainWindow.winId());
    m_system->mainWindow = main;
    SetWindowLongPtrW(m_system->button, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(main));
    SetPropW(main, ButtonClass, m_system.get());
    m_system->qtWindowProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(main, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&System::mainWindowProc)));
    SetWindowLongPtrW(main, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(m_system->button));
    m_system->keepUnderMainWindow();
}

TaskbarButton::~TaskbarButton()
{
    if (!m_system->button)
        return;
    m_system->release();
    DestroyWindow(m_system->button);
}

void TaskbarButton::restore(QWidget& window)
{
    // As the button's click restores it: with the windows it owns.
    if (const HWND button = buttonOf(window); button && IsIconic(button))
        SendMessageW(button, WM_SYSCOMMAND, SC_RESTORE, 0);
}

void TaskbarButton::askForAttention(QWidget& window)
{
    QApplication::alert(&window);
    // Until the program is used again: the main window's activation stops it.
    if (const HWND button = buttonOf(window))
        flash(button, FLASHW_TRAY | FLASHW_TIMERNOFG);
}
