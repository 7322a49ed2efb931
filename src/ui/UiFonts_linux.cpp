#include "UiFonts.h"

QString uiFontFolder()
{
    // Debian's fonts-wine puts them outside fontconfig's search path.
    return QStringLiteral("/usr/share/wine/fonts/");
}
