// Fetch and scan of bodies of several sizes from a loopback server, against curl fetching the same URLs.
#include "helpdesk/HelpdeskNetwork.h"
#include "helpdesk/ScannedFetchClient.h"
#include "TestHttpServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <cstdio>

namespace {

struct Case
{
    const char* name;
    QByteArray path;
    qsizetype size;
    int runs;
};

// The markers close the body, so the scan passes over all of it.
QByteArray bodyOf(qsizetype size)
{
    const QByteArray tail = "<begin><operators>42</operators>";
    QByteArray body(size - tail.size(), 'x');
    return body + tail;
}

struct Figures
{
    double best = 0;
    double median = 0;
};

Figures figuresOf(QList<double> values)
{
    std::sort(values.begin(), values.end());
    if (values.isEmpty())
        return {};
    return {values.first(), values.at(values.size() / 2)};
}

QList<double> ourTimes(ScannedFetchClient& client, int runs, bool& correct)
{
    QList<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        const ScanResult result = client.FetchScanned();
        times.append(clock.nsecsElapsed() / 1e6);
        correct = correct && result.text == QStringLiteral("42");
    }
    return times;
}

// curl's own timing of each transfer; the server runs in this process's event loop meanwhile.
QList<double> curlTimes(const QString& url, int runs)
{
    QProcess curl;
    curl.setStandardOutputFile(QProcess::nullDevice());
    QEventLoop loop;
    QObject::connect(&curl, &QProcess::finished, &loop, &QEventLoop::quit);
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("-s"), QStringLiteral("-w"), QStringLiteral("%{stderr}%{time_total}\\n"),
                url + QStringLiteral("?run=[1-%1]").arg(runs)});
    loop.exec();
    QList<double> times;
    for (const QByteArray& line : curl.readAllStandardError().split('\n'))
        if (!line.trimmed().isEmpty())
            times.append(line.trimmed().toDouble() * 1000);
    return times;
}

constexpr int Blocks = 10;

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QList<Case> cases = {
        {"4 KiB", "/4k", 4 * 1024, 100},
        {"1 MiB", "/1m", 1024 * 1024, 30},
        {"8 MiB - 1 KiB", "/8m", 8 * 1024 * 1024 - 1024, 8},
    };
    // The server gets a thread of its own, so that neither client shares one with it.
    QThread serverThread;
    serverThread.start();
    auto* serverObject = new TestHttpServer;
    TestHttpServer& server = *serverObject;
    for (const Case& c : cases)
        server.route(c.path, TestHttpResponse::ok(bodyOf(c.size)));
    serverObject->moveToThread(&serverThread);
    QObject::connect(&serverThread, &QThread::finished, serverObject, &QObject::deleteLater);
    const auto network = makeHelpdeskNetwork();
    ScannedFetchClient client(*network);

    QTextStream out(stdout);
    // Best and median milliseconds per fetch; the best is the least disturbed by other load.
    out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8\n")
               .arg(QStringLiteral("body"), -14)
               .arg(QStringLiteral("runs"), 5)
               .arg(QStringLiteral("ours best"), 10)
               .arg(QStringLiteral("curl best"), 10)
               .arg(QStringLiteral("ratio"), 6)
               .arg(QStringLiteral("ours median"), 12)
               .arg(QStringLiteral("curl median"), 12)
               .arg(QStringLiteral("ratio"), 6);
    bool correct = true;
    const QStringList only = app.arguments().mid(1); // e.g. "/8m": run only these cases
    for (const Case& c : cases) {
        if (!only.isEmpty() && !only.contains(QString::fromLatin1(c.path)))
            continue;
        const QString url = server.url(QString::fromLatin1(c.path));
        client.item() = {url, "<begin>", "<operators>", "</operators>", {}, false};
        ourTimes(client, 2, correct); // warm-up
        // Blocks of each, alternating which goes first, so a change in the machine's load meanwhile
        // weighs on both alike.
        QList<double> ourRuns;
        QList<double> curlRuns;
        for (int block = 0; block < Blocks; ++block) {
            if (block % 2 == 0)
                ourRuns += ourTimes(client, c.runs, correct);
            curlRuns += curlTimes(url, c.runs);
            if (block % 2 == 1)
                ourRuns += ourTimes(client, c.runs, correct);
        }
        const Figures ours = figuresOf(ourRuns);
        const Figures theirs = figuresOf(curlRuns);
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8\n")
                   .arg(QString::fromLatin1(c.name), -14)
                   .arg(c.runs * Blocks, 5)
                   .arg(ours.best, 10, 'f', 3)
                   .arg(theirs.best, 10, 'f', 3)
                   .arg(theirs.best > 0 ? ours.best / theirs.best : 0, 6, 'f', 2)
                   .arg(ours.median, 12, 'f', 3)
                   .arg(theirs.median, 12, 'f', 3)
                   .arg(theirs.median > 0 ? ours.median / theirs.median : 0, 6, 'f', 2);
        out.flush();
    }
    serverThread.quit();
    serverThread.wait();
    if (!correct) {
        std::fprintf(stderr, "a fetch did not find its text\n");
        return 1;
    }
    return 0;
}
