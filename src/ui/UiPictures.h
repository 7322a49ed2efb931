#pragma once

#include <QIcon>
#include <QPixmap>

// The pictures of our resource file, read as the PNGs they are. Reading them as PNG only spares the start-up
// Qt's probing of every image plugin on the system to learn a file's type.
QPixmap uiPicture(const char* name);
QIcon uiIcon(const char* name);
