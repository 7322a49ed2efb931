#pragma once

#include <QLocale>

class QCoreApplication;

// Loads Qt's own translations for the locale so that standard buttons speak the user's language
// (a Czech desktop shows "Ano" and "Ne"). The translator belongs to the application. False when
// Qt ships no translation for that language.
bool installTranslations(QCoreApplication& app, const QLocale& locale = QLocale::system());
