#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {

// The program is expected in the test's own folder and is run as an executable in spite of its
// .dll name.
QString standInPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Pendrix.dll");
}

} // namespace

class PendrixStandInTest : public QObject
{
    Q_OBJECT
private slots:
    void wrongArguments_data();
    void wrongArguments();
    void cannotConnect();
    void connectsAndStaysUntilPeerCloses_data();
    void connectsAndStaysUntilPeerCloses();
};

// Each row departs in one way from the accepted form, -sc -connect HOST::PORT -run: order and
// number of the arguments count, and 65536 is one above the highest port.
void PendrixStandInTest::wrongArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("none") << QStringList{};
    QTest::newRow("no -run") << QStringList{"-sc", "-connect", "127.0.0.1::5501"};
    QTest::newRow("switches swapped") << QStringList{"-connect", "-sc", "127.0.0.1::5501", "-run"};
    QTest::newRow("one more") << QStringList{"-sc", "-connect", "127.0.0.1::5501", "-run", "x"};
    QTest::newRow("argument split") << QStringList{"-sc", "-connect", "127.0.0.1::5501", "x", "-run"};
    QTest::newRow("no port") << QStringList{"-sc", "-connect", "127.0.0.1", "-run"};
    QTest::newRow("port not a number") << QStringList{"-sc", "-connect", "127.0.0.1::55o1", "-run"};
    QTest::newRow("port too large") << QStringList{"-sc", "-connect", "127.0.0.1::65536", "-run"};
    QTest::newRow("no host") << QStringList{"-sc", "-connect", "::5501", "-run"};
}

void PendrixStandInTest::wrongArguments()
{
    QFETCH(QStringList, arguments);
    QProcess standIn;
    standIn.start(standInPath(), arguments);
    QVERIFY(standIn.waitForFinished(10000));
    QCOMPARE(standIn.exitStatus(), QProcess::NormalExit);
    QCOMPARE(standIn.exitCode(), 2);
    const QByteArray message = standIn.readAllStandardError();
    // One line break, at the very end, means exactly one complete line.
    QVERIFY2(message.count('\n') == 1 && message.endsWith('\n') && message.contains("wrong arguments"),
             message.constData());
}

void PendrixStandInTest::cannotConnect()
{
    // Listening for a moment makes the system pick a free port; once it is closed, nothing answers
    // there.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();

    QProcess standIn;
    standIn.start(standInPath(), {"-sc", "-connect", QStringLiteral("127.0.0.1::%1").arg(port), "-run"});
    QVERIFY(standIn.waitForFinished(10000));
    QCOMPARE(standIn.exitStatus(), QProcess::NormalExit);
    QCOMPARE(standIn.exitCode(), 1);
    const QByteArray message = standIn.readAllStandardError();
    QVERIFY2(message.count('\n') == 1 && message.contains("cannot connect"), message.constData());
}

void PendrixStandInTest::connectsAndStaysUntilPeerCloses_data()
{
    QTest::addColumn<QString>("form");
    QTest::newRow("HOST::PORT") << "127.0.0.1::%1";
    QTest::newRow("HOST:PORT") << "127.0.0.1:%1";
    QTest::newRow("host name") << "localhost::%1";
}

void PendrixStandInTest::connectsAndStaysUntilPeerCloses()
{
    QFETCH(QString, form);
    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost));
    const QString target = form.arg(listener.serverPort());

    QProcess standIn;
    standIn.start(standInPath(), {"-sc", "-connect", target, "-run"});
    QVERIFY(standIn.waitForStarted(10000));
    QVERIFY(listener.waitForNewConnection(10000));
    std::unique_ptr<QTcpSocket> peer(listener.nextPendingConnection());
    // TCP may deliver the report in pieces, and half a line would not parse as JSON.
    while (!peer->canReadLine())
        QVERIFY(peer->waitForReadyRead(10000));
    const QJsonObject report = QJsonDocument::fromJson(peer->readLine()).object();
    // Equal process ids show that the started process itself connected, not a child of it.
    QCOMPARE(report.value("pid").toInteger(), standIn.processId());
    // The program's path as the system passed it: with backslashes on Windows.
    QCOMPARE(report.value("argv").toArray(),
             QJsonArray::fromStringList(
                 {QDir::toNativeSeparators(standInPath()), "-sc", "-connect", target, "-run"}));

    // It stays as long as the connection does.
    QVERIFY(!standIn.waitForFinished(200));
    // waitForFinished also returns false for a process that has already ended, so the state is
    // checked separately.
    QCOMPARE(standIn.state(), QProcess::Running);
    peer->disconnectFromHost();
    QVERIFY(standIn.waitForFinished(10000));
    QCOMPARE(standIn.exitStatus(), QProcess::NormalExit);
    QCOMPARE(standIn.exitCode(), 0);
}

QTEST_GUILESS_MAIN(PendrixStandInTest)
#include "tst_pendrixstandin.moc"
