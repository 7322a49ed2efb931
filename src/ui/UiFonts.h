#pragma once

#include <QFont>

// The two faces the windows are designed for. Windows has both. On Linux free clones of both, with Czech
// diacritics, are registered from the system's wine font folder when it is there. Otherwise the nearest
// installed sans serif stands in at the same pixel heights.
enum class UiFace
{
    Tahoma,
    MsSansSerif
};

// Where this platform keeps the clones to register, with a trailing "/"; empty where the faces are the
// system's own and nothing is registered (Windows). Defined in the platform's own file.
QString uiFontFolder();

// Registers the clones once; later calls return at once. Needs a QGuiApplication.
void setupUiFonts();

// The family that actually draws the face: the clone's name, or the stand-in's.
QString uiFontFamily(UiFace face);

QFont uiFont(UiFace face, int pixelSize, bool bold = false);

// The height of one line of text in the font as the designed layout counts it: the font's Windows
// ascent plus descent. The clones ask for their smaller typographic metrics, under which Qt gives
// an 11-pixel Tahoma 11 pixels, where the layout has 13 and accents above capitals need them.
int uiLineHeight(const QFont& font);
