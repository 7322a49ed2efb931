// Windows' own message table through FormatMessageW, behind windowsErrorText().

#include "platform/WindowsErrorText_windows.h"

#include <windows.h>

#include <type_traits>

// Looks up a code's message in a buffer Windows allocates, copies it trimmed, then frees it; the
// check keeps the header's unsigned long equal to DWORD.
static_assert(std::is_same_v<DWORD, unsigned long>);

QString windowsErrorText(unsigned long code, const QString& whenUnknown)
{
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    const QString words =
        length > 0 ? QString::fromWCharArray(text, static_cast<qsizetype>(length)).trimmed() : whenUnknown;
    // After a failed lookup text is still null, which LocalFree accepts.
    LocalFree(text);
    return words;
}
