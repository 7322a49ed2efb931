// Telvora's start-up taken apart: the same steps as src/main.cpp, each timed, ending at the main window's
// first paint. Prints one line "phase milliseconds" per step, then "rss-kB KILOBYTES" 2 s after the paint.
// When TELVORA_BENCH_LAUNCHED holds the launch time (seconds since the epoch, as bash's EPOCHREALTIME),
// the time before main() (loading and linking the libraries) is printed too.

#include "control/ConnectionSettings.h"
#include "control/SupportComponents.h"
#include "ui/QtDialogs.h"
#include "ui/SingleInstance.h"
#include "ui/TformMain.h"
#include "ui/Translations.h"
#include "ui/UiFonts.h"
#include "ui/UiPictures.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QTimer>

#include <cstdio>

namespace {

class PhaseClock
{
public:
    PhaseClock() { m_timer.start(); }
    void lap(const char* phase)
    {
        const qint64 now = m_timer.nsecsElapsed();
        std::printf("%s %.2f\n", phase, double(now - m_last) / 1e6);
        m_last = now;
    }

private:
    QElapsedTimer m_timer;
    qint64 m_last = 0;
};

// Reports the first paint of the watched window, then quits.
class FirstPaint : public QObject
{
public:
    explicit FirstPaint(PhaseClock& clock) : m_clock(clock) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, this, [this] {
                m_clock.lap("show-to-first-paint");
                QTimer::singleShot(2000, qApp, &QCoreApplication::quit);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    PhaseClock& m_clock;
    bool m_seen = false;
};

QByteArray rssKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return "?";
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first();
    }
    return "?";
}

} // namespace

int main(int argc, char* argv[])
{
    const double entered = double(QDateTime::currentMSecsSinceEpoch());
    PhaseClock clock;
    const QByteArray launched = qgetenv("TELVORA_BENCH_LAUNCHED");
    if (!launched.isEmpty())
        std::printf("before-main %.2f\n", entered - launched.toDouble() * 1000.0);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Telvora"));
    clock.lap("application");
    SingleInstance instance(SingleInstance::placeForUser());
    if (instance.claim() != SingleInstance::Claim::First) {
        std::fprintf(stderr, "bench-startup-phases: not the first instance\n");
        return 1;
    }
    clock.lap("instance-check");
    QApplication::setWindowIcon(uiIcon("icon"));
    clock.lap("window-icon");
    installTranslations(app);
    clock.lap("translations");

    const ConnectionSettings settings =
        loadConnectionSettings(iniPathForExecutable(QCoreApplication::applicationFilePath()));
    clock.lap("settings");

    // The window registers its fonts and the font database fills on first use; both are cached, so
    // doing them first here only moves their cost out of the window's construction.
    QFontDatabase::families();
    clock.lap("font-database");
    setupUiFonts();
    clock.lap("font-registration");
    TformMain formMain;
    clock.lap("main-window");
    QtDialogs dialogs;
    SupportOptions options;
    options.switchOffGate = formMain.switchOffGate();
    SupportComponents components(settings, formMain, dialogs, std::move(options));
    formMain.setHandlers(&components.controller());
    clock.lap("support-components");
    FirstPaint firstPaint(clock);
    formMain.installEventFilter(&firstPaint);
    formMain.show();
    clock.lap("show");
    components.FormCreate();
    clock.lap("form-create");
    const int status = QApplication::exec();
    std::printf("rss-kB %s\n", rssKilobytes().constData());
    return status;
}
