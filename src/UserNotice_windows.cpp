#include "UserNotice.h"

#include <cstdio>

#include <windows.h>

namespace {

bool isConsole(HANDLE handle)
{
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

// A file, a pipe or a device that is no console: the user redirected us there and reads bytes.
bool isRedirect(HANDLE handle)
{
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return false;
    const DWORD type = GetFileType(handle);
    return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE || (type == FILE_TYPE_CHAR && !isConsole(handle));
}

// A window program starts without a console; the command line it was typed in has one, which it may join.
HANDLE parentConsole()
{
    static const HANDLE console = [] {
        if (!AttachConsole(ATTACH_PARENT_PROCESS))
            return INVALID_HANDLE_VALUE;
        return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    }();
    return console;
}

bool writeConsole(HANDLE console, const QString& text)
{
    DWORD written = 0;
    return WriteConsoleW(console, reinterpret_cast<const wchar_t*>(text.utf16()), DWORD(text.size()),
                         &written, nullptr) != 0;
}

// Whether the text reached someone: a redirect, our own console, or the parent's.
bool deliver(const QString& text, NoticeStream stream)
{
    const HANDLE handle = GetStdHandle(stream == NoticeStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (isRedirect(handle)) {
        FILE* file = stream == NoticeStream::Output ? stdout : stderr;
        std::fputs(text.toLocal8Bit().constData(), file);
        std::fflush(file);
        return true;
    }
    if (isConsole(handle))
        return writeConsole(handle, text);
    const HANDLE console = parentConsole();
    return console != INVALID_HANDLE_VALUE && writeConsole(console, text);
}

} // namespace

void printNotice(const QString& text, NoticeStream stream)
{
    deliver(text, stream);
}

void printRefusal(const QString& text)
{
    if (deliver(text, NoticeStream::Error))
        return;
    MessageBoxW(nullptr, reinterpret_cast<const wchar_t*>(text.trimmed().utf16()), L"Telvora",
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}
