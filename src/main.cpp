#include "control/ConnectionSettings.h"
#include "control/SupportComponents.h"
#include "ui/QtDialogs.h"
#include "ui/TformMain.h"
#include "ui/Translations.h"
#include "ui/UiPictures.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Telvora"));
    QApplication::setWindowIcon(uiIcon("icon"));
    installTranslations(app);

    const ConnectionSettings settings =
        loadConnectionSettings(iniPathForExecutable(QCoreApplication::applicationFilePath()));

    TformMain formMain;
    QtDialogs dialogs;
    SupportComponents components(settings, formMain, dialogs);
    formMain.setHandlers(&components.controller());
    // Everything the window shows at first, the operator count included, is there before it opens.
    components.FormCreate();
    formMain.show();
    return QApplication::exec();
}
