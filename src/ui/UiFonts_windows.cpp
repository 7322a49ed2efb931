#include "UiFonts.h"

QString uiFontFolder()
{
    // Tahoma and MS Sans Serif come with Windows: nothing to register.
    return {};
}
