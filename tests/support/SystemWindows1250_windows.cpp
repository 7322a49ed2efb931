/*
 * Converts through the Win32 code page calls, each made twice: once to measure, once to fill a
 * buffer of that length. Both encoding functions share encodeWith and differ in whether they ask
 * for the substitution flag.
 */
#include "SystemWindows1250.h"

#include <windows.h>

namespace {

constexpr UINT CodePage = 1250;

} // namespace

QString SystemWindows1250::decode(const QByteArray& bytes)
{
    // The Win32 call treats a length of 0 as an error, so empty input is answered here.
    if (bytes.isEmpty())
        return {};
    const int length = MultiByteToWideChar(CodePage, 0, bytes.constData(), int(bytes.size()), nullptr, 0);
    QString text(length, Qt::Uninitialized);
    MultiByteToWideChar(CodePage, 0, bytes.constData(), int(bytes.size()),
                        reinterpret_cast<wchar_t*>(text.data()), length);
    return text;
}

namespace {

QByteArray encodeWith(QStringView text, BOOL* substituted)
{
    if (text.isEmpty())
        return {};
    const auto* wide = reinterpret_cast<const wchar_t*>(text.utf16());
    // No best fit: a character without a byte of its own is the substitute, not a look-alike.
    const int length = WideCharToMultiByte(CodePage, WC_NO_BEST_FIT_CHARS, wide, int(text.size()), nullptr, 0,
                                           "?", substituted);
    QByteArray bytes(length, Qt::Uninitialized);
    WideCharToMultiByte(CodePage, WC_NO_BEST_FIT_CHARS, wide, int(text.size()), bytes.data(), length, "?",
                        substituted);
    return bytes;
}

} // namespace

QByteArray SystemWindows1250::encode(QStringView text)
{
    return encodeWith(text, nullptr);
}

bool SystemWindows1250::encodesWhole(QStringView text)
{
    // Set beforehand because an empty text returns before Windows is asked, and so counts as
    // whole.
    BOOL substituted = FALSE;
    encodeWith(text, &substituted);
    return !substituted;
}
