// Fetch and scan of bodies of several sizes from a loopback server, against curl fetching the same URLs;
// then the same over TLS with a test authority that both trust. The server closes every connection after
// its answer, so each exchange pays its own handshake (resumed where the client keeps the session).
#include "control/LocalExchangeWait.h"
#include "helpdesk/HelpdeskNetwork.h"
#include "helpdesk/ScannedFetchClient.h"
#include "helpdesk/WireUrl.h"
#include "TestCertificates.h"
#include "TestHttpServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTcpSocket>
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

QList<double> ourTimes(ScannedFetchClient& client, const ScannedFetch& fetch, int runs, bool& correct)
{
    QList<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        const ScanResult result = client.FetchScanned(fetch, LocalExchangeWait());
        times.append(clock.nsecsElapsed() / 1e6);
        correct = correct && result.text == QStringLiteral("42");
    }
    return times;
}

// curl's own timing of each transfer; the server runs in this process's event loop meanwhile.
QList<double> curlTimes(const QString& url, int runs, const QString& authority)
{
    QProcess curl;
    curl.setStandardOutputFile(QProcess::nullDevice());
    QEventLoop loop;
    QObject::connect(&curl, &QProcess::finished, &loop, &QEventLoop::quit);
    QStringList arguments{QStringLiteral("-s"), QStringLiteral("-w"),
                          QStringLiteral("%{stderr}%{time_total}\\n")};
    if (!authority.isEmpty())
        arguments << QStringLiteral("--cacert") << authority;
    curl.start(QStringLiteral("curl"), arguments << url + QStringLiteral("?run=[1-%1]").arg(runs));
    loop.exec();
    QList<double> times;
    for (const QByteArray& line : curl.readAllStandardError().split('\n'))
        if (!line.trimmed().isEmpty())
            times.append(line.trimmed().toDouble() * 1000);
    return times;
}

// The same GET over a bare QTcpSocket on this thread, the body read until the server closes: what Qt's
// socket layer costs with nothing of the network manager on top.
QList<double> socketTimes(const QUrl& url, qsizetype size, int runs, bool& correct)
{
    const QByteArray request = "GET " + url.path().toLatin1() +
                               " HTTP/1.1\r\nHost: " + url.host().toLatin1() +
                               "\r\nUser-Agent: WebData\r\n\r\n";
    QList<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        QTcpSocket socket;
        QByteArray received;
        received.reserve(size + 1024);
        QEventLoop loop;
        QObject::connect(&socket, &QTcpSocket::readyRead, &loop, [&] { received += socket.readAll(); });
        QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
        QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
        socket.connectToHost(url.host(), quint16(url.port()));
        socket.write(request);
        loop.exec();
        received += socket.readAll();
        times.append(clock.nsecsElapsed() / 1e6);
        correct = correct && received.endsWith("</operators>") && received.size() > size;
    }
    return times;
}

constexpr int Blocks = 10;

const QList<Case> cases = {
    {"4 KiB", "/4k", 4 * 1024, 100},
    {"1 MiB", "/1m", 1024 * 1024, 30},
    {"8 MiB - 1 KiB", "/8m", 8 * 1024 * 1024 - 1024, 8},
};

// The server gets a thread of its own, so that neither client shares one with it.
class ServerThread
{
public:
    explicit ServerThread(TestHttpServer* server) : m_server(server)
    {
        m_thread.start();
        for (const Case& c : cases)
            server->route(c.path, TestHttpResponse::ok(bodyOf(c.size)));
        server->moveToThread(&m_thread);
        QObject::connect(&m_thread, &QThread::finished, server, &QObject::deleteLater);
    }
    ~ServerThread()
    {
        m_thread.quit();
        m_thread.wait();
    }
    ServerThread(const ServerThread&) = delete;
    ServerThread& operator=(const ServerThread&) = delete;
    const TestHttpServer& server() const { return *m_server; }

private:
    QThread m_thread;
    TestHttpServer* m_server;
};

// One table block per case; authority is empty for plain HTTP. Returns false when a fetch failed.
bool runCases(QTextStream& out, const TestHttpServer& server, ScannedFetchClient& client,
              const QString& authority, const QStringList& only)
{
    const bool tls = !authority.isEmpty();
    bool correct = true;
    for (const Case& c : cases) {
        if (!only.isEmpty() && !only.contains(QString::fromLatin1(c.path)))
            continue;
        const QString url = server.url(QString::fromLatin1(c.path));
        const ScannedFetch fetch{wireUrl(url), {"<begin>", "<operators>", "</operators>"}};
        ourTimes(client, fetch, 2, correct); // warm-up
        // Blocks of each, in turn going first, so a change in the machine's load meanwhile weighs on all
        // of them alike. The bare socket speaks no TLS, so https has two contenders.
        const int contenders = tls ? 2 : 3;
        QList<double> ourRuns;
        QList<double> curlRuns;
        QList<double> socketRuns;
        for (int block = 0; block < Blocks; ++block) {
            for (int turn = 0; turn < contenders; ++turn) {
                switch ((block + turn) % contenders) {
                case 0:
                    ourRuns += ourTimes(client, fetch, c.runs, correct);
                    break;
                case 1:
                    curlRuns += curlTimes(url, c.runs, authority);
                    break;
                default:
                    socketRuns += socketTimes(QUrl(url), c.size, c.runs, correct);
                }
            }
        }
        const Figures curl = figuresOf(curlRuns);
        const QString body = QString::fromLatin1(c.name) + (tls ? QStringLiteral(" https") : QString());
        const auto row = [&](const QString& name, const QList<double>& runs) {
            const Figures figures = figuresOf(runs);
            out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7\n")
                       .arg(body, -14)
                       .arg(name, -26)
                       .arg(runs.size(), 5)
                       .arg(figures.best, 8, 'f', 3)
                       .arg(figures.median, 8, 'f', 3)
                       .arg(curl.best > 0 ? figures.best / curl.best : 0, 10, 'f', 2)
                       .arg(curl.median > 0 ? figures.median / curl.median : 0, 11, 'f', 2);
        };
        row(QStringLiteral("fetch and scan (ours)"), ourRuns);
        row(QStringLiteral("curl"), curlRuns);
        if (!tls)
            row(QStringLiteral("bare QTcpSocket, no scan"), socketRuns);
        out.flush();
    }
    return correct;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    // Milliseconds per fetch: the best is the least disturbed by other load, the median the typical.
    out << QStringLiteral("%1 %2 %3 %4 %5 %6\n")
               .arg(QStringLiteral("body"), -14)
               .arg(QStringLiteral("client"), -26)
               .arg(QStringLiteral("runs"), 5)
               .arg(QStringLiteral("best"), 8)
               .arg(QStringLiteral("median"), 8)
               .arg(QStringLiteral("x curl (best, median)"), 22);
    const QStringList only = app.arguments().mid(1); // e.g. "/8m": run only these cases
    bool correct = true;
    {
        const ServerThread plain(new TestHttpServer);
        const auto network = makeHelpdeskNetwork();
        ScannedFetchClient client(*network);
        correct = runCases(out, plain.server(), client, {}, only) && correct;
    }
    TestCertificates certificates;
    if (!certificates.make()) {
        std::fprintf(stderr, "no https rows: openssl could not make the test certificates\n");
        return correct ? 0 : 1;
    }
    {
        const ServerThread secure(
            new TestHttpServer(certificates.serverConfiguration(TestCertificates::Kind::Valid)));
        const auto network =
            makeHelpdeskNetwork(HelpdeskNetwork::DefaultStallTimeoutMs, certificates.trust());
        ScannedFetchClient client(*network);
        correct = runCases(out, secure.server(), client, certificates.authorityFile(), only) && correct;
    }
    if (!correct) {
        std::fprintf(stderr, "a fetch did not find its text\n");
        return 1;
    }
    return 0;
}
