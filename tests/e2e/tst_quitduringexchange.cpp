// Quitting while an exchange or a question is open: the program must end normally, never hang,
// never touch a destroyed window, and a close the user confirmed must withdraw the request before
// the application quits. Each scenario runs the real application loop, so this test has its own
// main instead of QtTest's.

#include "control/MessageCatalogue.h"
#include "control/SupportComponents.h"
#include "ScriptedDialogs.h"
#include "SupportRig.h"
#include "TestHttpServer.h"
#include "ui/TformMain.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

namespace {

int failures = 0;

void check(bool condition, const char* what)
{
    std::printf("%s: %s\n", condition ? "PASS" : "FAIL", what);
    if (!condition)
        ++failures;
}

struct Scenario
{
    TestHttpServer server;
    ScriptedDialogs dialogs;
    ConnectionSettings settings;

    Scenario()
    {
        routeWaitingHelpdesk(server);
        settings = rigSettings(server.hostAndPort(), 20);
    }

    // Runs the application loop with a watchdog: a hang is a failure, not a stuck test.
    int run()
    {
        bool timedOut = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            timedOut = true;
            QCoreApplication::exit(99);
        });
        watchdog.start(20000);
        const int code = QApplication::exec();
        check(!timedOut, "the application loop ended by itself");
        return code;
    }
};

// The application is made to exit (as when the session ends) while the add request waits for its
// reply. QCoreApplication::quit() would ask the window first; exit() does not.
void quitDuringSubmission()
{
    Scenario scenario;
    scenario.server.route(HelpdeskPaths::Add,
                          TestHttpResponse::misbehaving(TestHttpResponse::Behaviour::Stall));
    scenario.server.onRequest = [](const TestHttpRequest& request) {
        if (request.path() == HelpdeskPaths::Add)
            QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    };
    auto window = std::make_unique<TformMain>();
    auto components =
        std::make_unique<SupportComponents>(scenario.settings, *window, scenario.dialogs, rigOptions());
    window->setHandlers(&components->controller());
    window->show();
    scenario.dialogs.answers = {true};
    QTimer::singleShot(0, [&] { components->controller().btnSpustitClick(); });

    check(scenario.run() == 0, "quit during the submission: normal exit code");
    check(scenario.dialogs.errorTexts().isEmpty(), "quit during the submission: no error box");
    check(window->supportFlag() == 0, "quit during the submission: support is off");
    components.reset();
    window.reset();
}

// The user confirms closing while a confirmation poll waits for its reply: the withdrawal goes
// out inside that wait, then the window closes and the application quits.
void closeDuringPoll()
{
    Scenario scenario;
    scenario.server.route(HelpdeskPaths::Confirm,
                          TestHttpResponse::misbehaving(TestHttpResponse::Behaviour::Stall));
    TformMain window;
    SupportComponents components(scenario.settings, window, scenario.dialogs, rigOptions());
    window.setHandlers(&components.controller());
    window.show();
    scenario.server.onRequest = [&](const TestHttpRequest& request) {
        if (request.path() == HelpdeskPaths::Confirm) {
            scenario.dialogs.answers = {true};
            QTimer::singleShot(0, &window, [&] { window.close(); });
        }
    };
    scenario.dialogs.answers = {true};
    QTimer::singleShot(0, [&] { components.controller().btnSpustitClick(); });

    check(scenario.run() == 0, "close during a poll: normal exit code");
    check(scenario.dialogs.questionCount() == 2, "close during a poll: consent and close questions only");
    check(requestCountTo(scenario.server, HelpdeskPaths::Delete) == 1,
          "close during a poll: the request was withdrawn once");
    check(scenario.server.requests().last().body == "id=A17",
          "close during a poll: the withdrawal names A17");
    check(window.supportFlag() == 0, "close during a poll: support is off");
    check(window.isHidden(), "close during a poll: the window closed");
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    quitDuringSubmission();
    closeDuringPoll();
    std::printf("%d failure(s)\n", failures);
    return failures == 0 ? 0 : 1;
}
