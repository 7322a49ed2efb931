// A contained remote-control server with many children that ignore SIGTERM, stopped: how long a key
// press waits for the window meanwhile, when the last process is gone, and (with --destroy-after) how
// long a launcher going away mid-stop takes.
//
//   bench-stop-many [CHILDREN] [--destroy-after MS]
//
// Keys are posted from another thread every 10 ms with the time they were sent; the window notes how
// late each arrives. The stand-in Pendrix.dll beside this program plays the server.

#include "launcher/ServerLauncher.h"
#include "launcher/ServerStarter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cstdio>
#include <memory>

namespace {

// Starts the server through the launcher, waits until its whole process tree exists, then stops it
// while a second thread posts timed keys to an offscreen window. The main thread's event loop
// handles both the keys and the progress of the stop, so any blocking there shows up as key
// lateness. Sender and window read this one clock, which has to be started before the sender
// thread runs.
QElapsedTimer clockSinceStart;

class TimedKey : public QKeyEvent
{
public:
    // sentNs is a reading of clockSinceStart, so it can be subtracted from a later reading
    // directly.
    explicit TimedKey(qint64 sentNs) : QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier), sent(sentNs) {}
    qint64 sent;
};

class Window : public QWidget
{
public:
    qint64 longestNs = 0;
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Key events of other kinds carry no send time and are left out of both figures. A key
        // sent at 5 ms and handled at 12 ms counts as 7 ms late.
        if (auto* timed = dynamic_cast<TimedKey*>(event)) {
            longestNs = std::max(longestNs, clockSinceStart.nsecsElapsed() - timed->sent);
            ++keys;
        }
    }
};

// Walks the tree below pid through /proc, without counting pid itself: a root with two children,
// one of which has a child, gives 3. Processes may come and go during the walk, so the result is
// no exact snapshot.
int descendantCount(qint64 pid)
{
    int count = 0;
    QList<qint64> parents{pid};
    while (!parents.isEmpty()) {
        const qint64 parent = parents.takeLast();
        // The kernel lists children under the thread that created them, so every thread of the
        // process has to be read.
        const QStringList tasks =
            QDir(QStringLiteral("/proc/%1/task").arg(parent)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& task : tasks) {
            QFile file(QStringLiteral("/proc/%1/task/%2/children").arg(parent).arg(task));
            // A process or thread can end between the listing and this open.
            if (!file.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray& field : file.readAll().split(' ')) {
                // The list ends in a space, so "812 813 " also yields an empty field, which
                // converts to 0 and is dropped.
                if (const qint64 child = field.trimmed().toLongLong(); child > 0) {
                    parents.append(child);
                    ++count;
                }
            }
        }
    }
    return count;
}

} // namespace

int main(int argc, char* argv[])
{
    // Qt picks its platform plugin while QApplication is constructed, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const int children = arguments.size() > 1 ? arguments.at(1).toInt() : 1500;
    const int destroyAfter =
        arguments.indexOf(QStringLiteral("--destroy-after")) > 0
            ? arguments.at(arguments.indexOf(QStringLiteral("--destroy-after")) + 1).toInt()
            : -1;
    qputenv("PENDRIX_STANDIN_IGNORE_TERM", "1");
    qputenv("PENDRIX_STANDIN_CHILDREN", QByteArray::number(children));

    QTcpServer viewer;
    // With no port given the system picks a free one, which serverPort() reports below.
    viewer.listen(QHostAddress::LocalHost);
    const std::unique_ptr<ServerStarter> starter = ServerStarter::create();
    auto launcher = std::make_unique<ServerLauncher>(*starter, QCoreApplication::applicationDirPath(),
                                                     ServerLauncher::Containment::Contained);
    if (!launcher->StartServer(QStringLiteral("127.0.0.1::%1").arg(viewer.serverPort())).ok) {
        std::fprintf(stderr, "the stand-in did not start\n");
        return 1;
    }
    const qint64 root = launcher->processId();
    viewer.waitForNewConnection(10000);
    std::unique_ptr<QTcpSocket> peer(viewer.nextPendingConnection());
    // Stopping earlier would measure a smaller tree than the one asked for.
    while (descendantCount(root) < children)
        QThread::msleep(20);

    Window window;
    window.show();
    clockSinceStart.start();
    // The first key event makes Qt's keyboard device, which must belong to this thread.
    delete new TimedKey(0);
    std::atomic<bool> sending{true};
    std::unique_ptr<QThread> sender(QThread::create([&] {
        while (sending) {
            QCoreApplication::postEvent(&window, new TimedKey(clockSinceStart.nsecsElapsed()));
            QThread::msleep(10);
        }
    }));
    sender->start();

    // Started before the call, so time spent inside StopServer() itself counts too.
    QElapsedTimer sinceStop;
    sinceStop.start();
    launcher->StopServer();
    qint64 destroyMs = -1;
    QTimer poll;
    if (destroyAfter >= 0) {
        QTimer::singleShot(destroyAfter, &app, [&] {
            QElapsedTimer destroying;
            destroying.start();
            launcher.reset();
            destroyMs = destroying.elapsed();
            app.quit();
        });
    } else {
        QObject::connect(&poll, &QTimer::timeout, &app, [&] {
            if (!launcher->stopPending())
                app.quit();
        });
        // The end of the stop is noticed up to about 5 ms late, more if the event loop is busy.
        poll.start(5);
    }
    app.exec();
    const qint64 stopMs = sinceStop.elapsed();
    sending = false;
    // The sender uses the window and the flag by reference, so it must finish before either is
    // destroyed.
    sender->wait();
    std::printf("children %d: stop over after %lld ms, longest key wait %.1f ms over %d keys", children,
                static_cast<long long>(stopMs), window.longestNs / 1e6, window.keys);
    if (destroyMs >= 0)
        std::printf(", launcher destroyed after %d ms in %lld ms", destroyAfter,
                    static_cast<long long>(destroyMs));
    std::printf("; processes left: %d\n", descendantCount(root));
    return 0;
}
