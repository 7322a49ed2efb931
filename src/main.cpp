#include "CommandLine.h"
#include "control/ConnectionSettings.h"
#include "control/SupportComponents.h"
#include "ui/ApplicationIcon.h"
#include "ui/QtDialogs.h"
#include "ui/SessionEndWatch.h"
#include "ui/SingleInstance.h"
#include "ui/TaskbarButton.h"
#include "ui/TformMain.h"
#include "ui/Translations.h"
#include "UserNotice.h"

#include <QApplication>

#include <cstdlib>

int main(int argc, char* argv[])
{
    if (const std::optional<int> status = answerCommandLine(argc, argv))
        return *status;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Telvora"));
    QApplication::setApplicationVersion(QStringLiteral(TELVORA_VERSION));
    // Task bars group our windows under the desktop entry of this name and show its name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(TELVORA_DESKTOP_ID));

    SingleInstance instance(SingleInstance::placeForUser());
    switch (instance.claim()) {
    case SingleInstance::Claim::First:
        break;
    case SingleInstance::Claim::HandedOver:
        // The running window coming to the front is the answer the user sees.
        printNotice(QStringLiteral("Telvora už běží; její okno bylo přeneseno do popředí.\n"),
                    NoticeStream::Error);
        return 0;
    case SingleInstance::Claim::NoAnswer:
        printRefusal(QStringLiteral("Telvora už běží, ale neodpovídá.\n"));
        return 1;
    case SingleInstance::Claim::Refused:
        printRefusal(QStringLiteral("Telvora nemůže ověřit, že neběží dvakrát, a proto se nespustí: %1\n")
                         .arg(instance.errorText()));
        return 1;
    }

    QApplication::setWindowIcon(applicationIcon());
    installTranslations(app);

    const ConnectionSettings settings =
        loadConnectionSettings(iniPathForExecutable(QCoreApplication::applicationFilePath()));

    TformMain formMain;
    // The title bar keeps the window's title; the task bar and the window switcher say the program's name.
    TaskbarButton taskbarButton(formMain, QApplication::applicationName());
    instance.raiseOnRequest(&formMain);
    QtDialogs dialogs;
    SupportOptions options;
    options.switchOffGate = formMain.switchOffGate();
    SupportComponents components(settings, formMain, dialogs, std::move(options));
    formMain.setHandlers(&components.controller());
    SessionEndWatch sessionEnd;
    QObject::connect(&components.controller(), &SupportController::sessionEnded, &formMain,
                     [] { QCoreApplication::exit(0); });
    QObject::connect(&sessionEnd, &SessionEndWatch::ending, &formMain, [&](bool displayGone) {
        if (!displayGone) {
            if (components.controller().endSession(true) == SupportController::SessionEnd::Done)
                QCoreApplication::exit(0);
            return;
        }
        // Qt ends the program as soon as this returns, skipping every destructor of ours, and no event
        // loop may run before: what the destructors would finish is finished here.
        components.controller().endSession(false);
        components.remoteControl().finishStops();
        instance.release();
        std::_Exit(0);
    });
    // The window first: nothing the network does may delay it. The count fills its label later.
    formMain.show();
    components.FormCreate();
    return QApplication::exec();
}
