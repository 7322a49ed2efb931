#pragma once

#include <QIcon>
#include <QPixmap>

// The pictures of our resource file, stored as their bare pixels (tools/make_ui_pictures.py writes them
// beside the PNG files they show). Reading those needs neither the PNG library nor Qt's search through
// every image plugin on the system that reading any image file starts with.
QPixmap uiPicture(const char* name);
QIcon uiIcon(const char* name);
