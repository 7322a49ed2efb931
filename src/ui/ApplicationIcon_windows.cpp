#include "ApplicationIcon.h"

#include "UiPictures.h"

#include <QImage>
#include <QPixmap>

#include <windows.h>

// The executable's own icon (telvora.ico, packaging/windows), which Explorer and the Start menu show too.
// The task bar and Alt+Tab take the size the screen's DPI needs from the window, and each size the .ico
// holds (TELVORA_ICON_SIZES, set where the .ico is made) is there as drawn, not scaled from another.
QIcon applicationIcon()
{
    QIcon icon;
    for (const int size : {TELVORA_ICON_SIZES}) {
        const auto handle = static_cast<HICON>(
            LoadImageW(GetModuleHandleW(nullptr), L"IDI_ICON1", IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
        if (!handle)
            continue;
        icon.addPixmap(QPixmap::fromImage(QImage::fromHICON(handle)));
        DestroyIcon(handle);
    }
    return icon.isNull() ? uiIcon("icon") : icon;
}
