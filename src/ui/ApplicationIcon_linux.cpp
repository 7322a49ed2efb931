#include "ApplicationIcon.h"

#include "UiPictures.h"

// Desktops take the task bar's icon, at every size, from the icon theme by the desktop file name; the
// window keeps the program's own picture for those that ask the window.
QIcon applicationIcon()
{
    return uiIcon("icon");
}
