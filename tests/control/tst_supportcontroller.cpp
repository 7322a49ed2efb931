#include "control/MessageCatalogue.h"
#include "control/SupportComponents.h"
#include "FakeIdentitySystem.h"
#include "ProcessRunning.h"
#include "RecordingPresentation.h"
#include "ScriptedDialogs.h"
#include "SupportRig.h"
#include "TestHttpServer.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace MC = MessageCatalogue;

// Lets QTest::addColumn and QFETCH carry whole HTTP replies as table values.
Q_DECLARE_METATYPE(TestHttpResponse)

namespace {

const QByteArray AddPath = HelpdeskPaths::Add;
const QByteArray ConfirmPath = HelpdeskPaths::Confirm;
const QByteArray DeletePath = HelpdeskPaths::Delete;

QByteArray operatorAnswer(const QByteArray& answer)
{
    return "<begin><parametry>" + answer + "</parametry>";
}

// Where an operator's viewer would listen: the stand-in remote-control server connects here and
// first sends one JSON line with the arguments it was given.
class Viewer : public QObject
{
public:
    Viewer()
    {
        // With no port given the system picks a free one, so connectParameters() has to ask for it
        // afterwards.
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                m_sessions.append(socket);
        });
    }

    QByteArray connectParameters() const { return "127.0.0.1::" + QByteArray::number(m_server.serverPort()); }
    int sessionCount() const { return m_sessions.size(); }
    // value() gives a null pointer for an index that has not connected yet, so such a session
    // counts as not open.
    bool sessionOpen(int index) const
    {
        const QTcpSocket* socket = m_sessions.value(index);
        return socket != nullptr && socket->state() == QAbstractSocket::ConnectedState;
    }

    // The first line the stand-in of session `index` sent, once it has arrived.
    QJsonObject report(int index)
    {
        // Reading the line takes it off the socket, so the parsed report is kept. Without that a
        // second call would wait for a line that never comes.
        if (m_reports.contains(index))
            return m_reports.value(index);
        QTcpSocket* socket = m_sessions.value(index);
        // The wait runs the event loop so that the data can arrive. After 5 seconds the result is
        // an empty object, which is not stored, so a later call tries again.
        if (!socket || !QTest::qWaitFor([&] { return socket->canReadLine(); }, 5000))
            return {};
        m_reports.insert(index, QJsonDocument::fromJson(socket->readLine()).object());
        return m_reports.value(index);
    }

    // The arguments the stand-in of session `index` received.
    QStringList arguments(int index)
    {
        // The first entry is the program itself. A full list therefore has five entries, and is
        // empty if no report came.
        QStringList arguments;
        const QJsonArray argv = report(index).value("argv").toArray();
        for (const QJsonValue& value : argv)
            arguments.append(value.toString());
        return arguments;
    }

    // Gives 0 when there is no report. The stop tests check for five arguments first, so that they
    // never watch process 0.
    qint64 pid(int index) { return report(index).value("pid").toInteger(); }

    // The operator ends the session: the stand-in sees the connection close and exits.
    void disconnectAll()
    {
        for (const QPointer<QTcpSocket>& socket : std::as_const(m_sessions))
            if (socket)
                socket->close();
    }

private:
    QTcpServer m_server;
    // In order of connection, which is what the index of the other methods means. The sockets
    // belong to m_server, so guarded pointers are kept rather than owning ones.
    QList<QPointer<QTcpSocket>> m_sessions;
    // Reports already read, by session index.
    QHash<int, QJsonObject> m_reports;
};

// A helpdesk server, a viewer and the whole support logic with a recording window. The server
// first answers: the ID A17, "no operator yet", an empty withdrawal reply.
struct Rig
{
    // The order of the members matters: components comes last and is destroyed first, while the
    // server, window, dialogs, sleeps and clock value that it works with still exist.
    TestHttpServer server;
    Viewer viewer;
    RecordingPresentation window;
    ScriptedDialogs dialogs;
    // The delays the logic asked for, in milliseconds and in order. None of them is really waited
    // for.
    QList<int> sleeps;
    // The time the logic sees. It stands still until a test changes it, which is why all log lines
    // carry 9:05:03 by default.
    QDateTime now = QDateTime(QDate(2026, 12, 16), QTime(9, 5, 3));
    ConnectionSettings settings;
    std::unique_ptr<SupportComponents> components;

    // serverPattern: the SERVER setting, %1 standing for the test server's "127.0.0.1:PORT".
    explicit Rig(const QString& launcherDirectory = {}, bool stopServer = false,
                 const QString& serverPattern = QStringLiteral("%1"))
    {
        // Sets the default routes before the components exist. A test that needs another reply
        // replaces the route afterwards.
        routeWaitingHelpdesk(server);

        settings = rigSettings(serverPattern.arg(server.hostAndPort()), 20);
        settings.stopServer = stopServer;
        settings.productVersion = QStringLiteral("2026.2");
        // The accented letter and the "&" are there to be encoded: the add request must carry
        // "Nov%E1k+%26+syn".
        settings.organisation = QStringLiteral("Novák & syn");
        settings.licence = QStringLiteral("L-42");

        auto identity = std::make_unique<FakeIdentitySystem>();
        identity->name = "ws-01";
        identity->resolved.addresses = {{10, 0, 0, 5}};
        identity->registered = {QStringLiteral("Jan Novák"), {}};
        identity->version = {QStringLiteral("Debian GNU/Linux 12 (bookworm)"), 6, 1,
                             QStringLiteral("6.1.0-18-amd64")};

        SupportOptions options = rigOptions();
        options.launcherDirectory = launcherDirectory;
        options.identity = std::move(identity);
        // Reads the member at each call, so a test moves time on by assigning to now. The captured
        // pointer ties the callbacks to this very Rig, which must stay where it is.
        options.clock = [this] {
            return now;
        };
        // Returns at once and only notes the delay. Tests thus run without the pauses and can
        // still check their number and length.
        options.sleeper = [this](int ms) {
            sleeps.append(ms);
        };
        options.locale = QLocale(QLocale::Czech, QLocale::Czechia);
        // The options are moved because they now own the identity object through a unique pointer.
        components = std::make_unique<SupportComponents>(settings, window, dialogs, std::move(options));
    }

    SupportController& logic() { return components->controller(); }

    // Returns a copy in order of arrival, so the list does not grow while a test looks at it.
    QList<TestHttpRequest> requestsTo(const QByteArray& path) const
    {
        QList<TestHttpRequest> found;
        for (const TestHttpRequest& request : server.requests())
            if (request.path() == path)
                found.append(request);
        return found;
    }

    // Gives whole request bodies such as "id=A17", with repeats kept. Many tests rely on this to
    // show that a request was withdrawn exactly once.
    QByteArrayList withdrawnIds() const
    {
        QByteArrayList ids;
        for (const TestHttpRequest& request : requestsTo(DeletePath))
            ids.append(request.body);
        return ids;
    }

    // Click and consent; returns once the request waits for an operator.
    void switchOnAndWait()
    {
        // Replaces the whole script, so no answer left from an earlier step can be used up here.
        // Call it only with support off, as the same button switches support off when it is on.
        dialogs.answers = {true};
        logic().btnSpustitClick();
    }

    bool waitForPolls(int count) const
    {
        // Counts from the start of the Rig, not from this call. It accepts more than count,
        // because several polls may pass between two looks.
        return QTest::qWaitFor([&] { return requestsTo(ConfirmPath).size() >= count; }, 5000);
    }
};

// The helpdesk answers from a thread of its own while the test's thread is held, and comes back after.
class ServedAside
{
public:
    explicit ServedAside(TestHttpServer& server) : m_server(server)
    {
        // The thread must run its event loop for the moved server to answer. An object can only be
        // pushed away by the thread it lives in, so the constructor has to run on the server's own
        // thread.
        m_thread.start();
        server.moveToThread(&m_thread);
    }
    ~ServedAside()
    {
        // Taken here because inside the lambda the current thread is already the helper thread.
        QThread* home = QThread::currentThread();
        // The server has to be sent home from the thread it lives in now. The blocking call makes
        // sure it has arrived before anything below touches it.
        QMetaObject::invokeMethod(
            &m_server, [this, home] { m_server.moveToThread(home); }, Qt::BlockingQueuedConnection);
        // Only after the server has left may the thread stop. It must have finished before
        // m_thread is destroyed, since Qt aborts when a running QThread is deleted.
        m_thread.quit();
        m_thread.wait();
    }
    ServedAside(const ServedAside&) = delete;
    ServedAside& operator=(const ServedAside&) = delete;

private:
    // Not owned: the server has to outlive this object, which hands it back in the destructor.
    TestHttpServer& m_server;
    QThread m_thread;
};

// A function, not a constant: the catalogue's texts are themselves constants of another file, whose
// initialisation need not come first.
QStringList switchedOnLines()
{
    // The four lines of a successful switch-on, in order. They name A17, so they fit only tests
    // that keep the default reply to the add request.
    return {MC::LogRequestSending, MC::LogIdAssigned + "A17", MC::LogRequestSent, MC::LogWaiting};
}

} // namespace

// Qt Test runs the slots in the order declared, and a slot ending in _data supplies the rows for
// the one of the same name. Each test and each row builds its own Rig. Only environment variables
// could reach from one to the next, so they are removed again.
class SupportControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void declinedConsentChangesOnlyTheServerLabel();
    void acceptedRequestRunsToConnectedAndEndsWithTheServer();
    void refusalSwitchesOffAndWithdraws();
    void operatorAnswerWithControlCharactersIsNotActedOn_data();
    void operatorAnswerWithControlCharactersIsNotActedOn();
    void rejectedSubmission_data();
    void rejectedSubmission();
    void idIsTakenWhole_data();
    void idIsTakenWhole();
    void unsentSubmissionShowsTheErrorThenSwitchesOff();
    void failedSubmissionNamesItsCause_data();
    void failedSubmissionNamesItsCause();
    void badServerSettingSendsNothing_data();
    void badServerSettingSendsNothing();
    void launchFailureSwitchesOff();
    void userSwitchOffWhileWaitingStopsThePoll();
    void closeQuestion_data();
    void closeQuestion();
    void addRequestCarriesTheNineFields();
    void failedResubmissionWithdrawsThePreviousId();
    void operatorAnswerReachesTheServerAsOneArgument_data();
    void operatorAnswerReachesTheServerAsOneArgument();
    void emptyAnswerKeepsPolling();
    void confirmationUrlCarriesTheIdEncoded();
    void durationCountsFromConsent();
    void serverEndDuringNextSubmissionWithdrawsBothIds();
    void serverEndWhileCloseQuestionIsOpenNeverSwitchesOn();
    void slowConfirmationIsActedOnOnce();
    void switchOnAndOffFollowTheirStepsInOrder();
    void serverEndDuringSwitchOffWithdrawsOnce();
    void answerArrivingAfterSwitchOffIsNotActedOn();
    void attentionWhenTheOperatorActsOrSupportEnds_data();
    void attentionWhenTheOperatorActsOrSupportEnds();
    void stopServerSetting_data();
    void stopServerSetting();
    void sessionEndWithdrawsWithoutAsking_data();
    void sessionEndWithdrawsWithoutAsking();
    void switchingOnAgainDuringTheStopGrace();
    void forkedServerEndsWithSupport();
    void serverEndedByItselfIsNotSignalled();
};

namespace {

// Short enough for a kill to happen well within the 10-second waits, and long enough to be
// measured.
constexpr int StopGraceMs = 300;
// Long enough that a process gone within a test's waits was not killed at its end.
constexpr int LongStopGraceMs = 60000;

// Turns a stand-in behaviour on for the scope's lifetime; empty: none.
auto standInBehaviour(const QByteArray& name)
{
    // The variable is set in the test's own environment, which the remote-control server inherits
    // when it is started. It must therefore be set before the operator's answer is acted on; a
    // server already running keeps what it was given.
    if (!name.isEmpty())
        qputenv(name.constData(), "1");
    // The caller has to keep the guard in a variable. It then clears the variable even when a
    // failed check leaves the test early.
    return qScopeGuard([name] {
        if (!name.isEmpty())
            qunsetenv(name.constData());
    });
}

} // namespace

void SupportControllerTest::declinedConsentChangesOnlyTheServerLabel()
{
    Rig rig;
    rig.dialogs.answers = {false};
    rig.logic().btnSpustitClick();

    // The journal is compared whole, so any other change to the window would fail here: no lamp,
    // caption, flag or log line.
    QCOMPARE(rig.window.journal, QStringList{"server: " + rig.settings.site.setting()});
    QCOMPARE(rig.dialogs.shown.size(), 1);
    QCOMPARE(rig.dialogs.shown[0].caption, MC::ConsentCaption);
    QCOMPARE(rig.dialogs.shown[0].text, MC::ConsentText);
    QCOMPARE(rig.server.requestCount(), 0);
    QVERIFY(!rig.components->durationClock().isEnabled());
}

// Follows one session through all its stages: consent, waiting, accepted answer, connection, and
// the end brought about by the operator.
void SupportControllerTest::acceptedRequestRunsToConnectedAndEndsWithTheServer()
{
    Rig rig;
    rig.server.route(ConfirmPath,
                     TestHttpResponse::ok(operatorAnswer("ok;" + rig.viewer.connectParameters())));
    rig.switchOnAndWait();
    QCOMPARE(rig.window.id, "A17");
    QVERIFY(rig.components->durationClock().isEnabled());
    QVERIFY(rig.components->answerPoll().isEnabled());

    QTRY_COMPARE(rig.viewer.sessionCount(), 1);
    // The program's own path is left out of the comparison, as it depends on the build folder.
    QCOMPARE(rig.viewer.arguments(0).mid(1),
             (QStringList{"-sc", "-connect", rig.viewer.connectParameters(), "-run"}));
    QCOMPARE(rig.window.status, MC::StatusClientContacting);
    QCOMPARE(rig.window.flag, 1);
    QVERIFY2(rig.window.lamp, "the lamp stays lit while the connection stands");
    // The poll has done its work once an answer is accepted. Left on, it would ask again during
    // the session.
    QVERIFY(!rig.components->answerPoll().isEnabled());
    QCOMPARE(rig.components->remoteControl().CommandLine(),
             "./Pendrix.dll -sc -connect " + rig.viewer.connectParameters() + " -run");
    // The maximum matches the pauses checked below: 150 steps of 10 ms make 1500. The bar is back
    // at 0 when they are over.
    QCOMPARE(rig.window.progressMaximum, 1500);
    QCOMPARE(rig.window.progress, 0);
    QCOMPARE(rig.sleeps.mid(1), QList<int>(150, 10));
    // The first pause is the poll's own 200 ms, taken before the progress steps begin.
    QCOMPARE(rig.sleeps.first(), 200);
    // A request stays registered for as long as the session runs; the withdrawal belongs to the
    // end.
    QCOMPARE(rig.withdrawnIds(), QByteArrayList{});

    rig.viewer.disconnectAll();
    QTRY_COMPARE(rig.window.flag, 0);
    QCOMPARE(rig.withdrawnIds(), QByteArrayList{"id=A17"});
    QCOMPARE(rig.window.logTexts(),
             (switchedOnLines() + QStringList{": " + MC::LogParamsObtained, MC::LogSupportOff}));
    QCOMPARE(rig.window.journalOf("status"),
             (QStringList{MC::StatusContacting, MC::StatusWaiting, MC::StatusParamsObtained,
                          MC::StatusClientContacting, MC::StatusEnded}));
    QCOMPARE(rig.window.journalOf("caption"), (QStringList{MC::CaptionSwitchOff, MC::CaptionSwitchOn}));
    QCOMPARE(rig.window.journalOf("flag"), (QStringList{"1", "0"}));
    QVERIFY(!rig.window.lamp);
    QVERIFY(!rig.window.animating);
    QVERIFY(!rig.components->durationClock().isEnabled());
    // The label keeps the ID after the end. failedResubmissionWithdrawsThePreviousId shows what
    // follows from that.
    QCOMPARE(rig.window.id, "A17");
}

// The exact word "disconnected" is a refusal: no server is started, yet the request is still
// withdrawn. In other case the word counts as parameters, as a row further down shows.
void SupportControllerTest::refusalSwitchesOffAndWithdraws()
{
    Rig rig;
    rig.server.route(ConfirmPath, TestHttpResponse::ok(operatorAnswer("disconnected")));
    rig.switchOnAndWait();
    // Leaves out the statuses of switching on, so that only those caused by the refusal are
    // compared.
    const qsizetype statusesBefore = rig.window.journalOf("status").size();
    QTRY_COMPARE(rig.window.flag, 0);

    QCOMPARE(rig.window.logTexts(),
             (switchedOnLines() + QStringList{": " + MC::LogRefused, MC::LogSupportOff}));
    QCOMPARE(rig.window.journalOf("status").mid(statusesBefore),
             (QStringList{MC::StatusRefused, MC::StatusEnded}));
    QCOMPARE(rig.withdrawnIds(), QByteArrayList{"id=A17"});
    QCOMPARE(rig.viewer.sessionCount(), 0);
    QVERIFY(!rig.components->answerPoll().isEnabled());
}

void SupportControllerTest::operatorAnswerWithControlCharactersIsNotActedOn_data()
{
    QTest::addColumn<QByteArray>("controls");
    // Built by count, because a string literal would end at the NUL and give an empty array.
    QTest::newRow("NUL") << QByteArray(1, '\0');
    QTest::newRow("line break") << QByteArray("\r\n");
    QTest::newRow("escape") << QByteArray("\x1B");
}

void SupportControllerTest::operatorAnswerWithControlCharactersIsNotActedOn()
{
    QFETCH(QByteArray, controls);
    Rig rig;
    rig.server.route(ConfirmPath, TestHttpResponse::ok(operatorAnswer("ok;" + rig.viewer.connectParameters() +
                                                                      controls + "-x")));
    rig.switchOnAndWait();
    QTRY_COMPARE(rig.window.flag, 0);

    QCOMPARE(rig.window.logTexts(),
             (switchedOnLines() + QStringList{": " + MC::LogAnswerUnusable, MC::LogSupportOff}));
    // Ready, together with no session at the viewer, shows that nothing was started.
    QCOMPARE(rig.components->remoteControl().state(), ServerLauncher::State::Ready);
    QCOMPARE(rig.viewer.sessionCount(), 0);
    QCOMPARE(rig.withdrawnIds(), QByteArrayList{"id=A17"});
}

// Replies that arrive in full but hold no usable ID. They cover an empty body, error pages with
// and without a doctype, a doctype in either case or after a plausible ID, and a text that is too
// long.
void SupportControllerTest::rejectedSubmission_data()
{
    QTest::addColumn<TestHttpResponse>("reply");
    QTest::newRow("empty reply") << TestHttpResponse::ok({});
    QTest::newRow("server error page")
        << TestHttpResponse::html(500, "<!DOCTYPE html><html><body>Internal error</body></html>");
    QTest::newRow("page with a doctype inside") << TestHttpResponse::ok("A17\n<!DOCTYPE x>");
    QTest::newRow("web server's own 404 page, no doctype")
        << TestHttpResponse::html(404, "<html>\r\n<head><title>404 Not Found</title></head>\r\n<body>\r\n"
                                       "<center><h1>404 Not Found</h1></center>\r\n</body>\r\n</html>\r\n");
    QTest::newRow("lower-case doctype") << TestHttpResponse::ok("<!doctype html><p>Not here</p>");
    // Longer than any ID: never shown, polled or withdrawn.
    QTest::newRow("257 characters") << TestHttpResponse::ok(QByteArray(257, 'A'));
}

// A reply without an ID ends the switch-on the same way in every row: a log line, support off, and
// no poll started.
void SupportControllerTest::rejectedSubmission()
{
    QFETCH(TestHttpResponse, reply);
    Rig rig;
    rig.server.route(AddPath, reply);
    rig.switchOnAndWait();

    QCOMPARE(rig.window.logTexts(),
             (QStringList{MC::LogRequestSending, MC::LogConnectFailed, MC::LogSupportOff}));
    QCOMPARE(rig.window.journalOf("status"), (QStringList{MC::StatusContacting, MC::StatusEnded}));
    // The switch-off withdraws even though no ID was assigned. The body then carries the words
    // "nebylo dosud přiděleno", encoded from windows-1250: ř is F8, ě is EC and blanks become "+".
    QCOMPARE(rig.withdrawnIds(), QByteArrayList{"id=nebylo+dosud+p%F8id%ECleno"});
    QCOMPARE(rig.window.id, MC::IdUnassigned);
    QCOMPARE(rig.window.flag, 0);
    QVERIFY(!rig.window.lamp);
    QVERIFY(!rig.components->answerPoll().isEnabled());
    // The server did answer, so the failure is only logged. An error box appears when no answer
    // could be had, as in the next test.
    QVERIFY(rig.dialogs.errorTexts().isEmpty());
}

void SupportControllerTest::unsentSubmissionShowsTheErrorThenSwitchesOff()
{
    Rig rig;
    // Stopped only after the Rig is built, so the setting names a real port that now refuses
    // connections.
    rig.server.stopListening();
    rig.switchOnAndWait();

    // The add request and the withdrawal both fail to connect: each shows why, and the log keeps it.
    QCOMPARE(rig.dialogs.errorTexts(), (QStringList{MC::ExchangeRefused, MC::ExchangeRefused}));
    // Entry 0 is the consent question, so the first error box is entry 1.
    QCOMPARE(rig.dialogs.shown[1].caption, "Error");
    // The second failure stands before LogSupportOff because the withdrawal is tried before
    // support is reported as off.
    QCOMPARE(rig.window.logTexts(),
             (QStringList{MC::LogRequestSending, MC::LogExchangeFailed + MC::ExchangeRefused,
                          MC::LogExchangeFailed + MC::ExchangeRefused, MC::LogSupportOff}));
    QCOMPARE(rig.window.status, MC::StatusEnded);
    QCOMPARE(rig.window.flag, 0);
    QVERIFY(!rig.components->answerPoll().isEnabled());
}

void SupportControllerTest::failedSubmissionNamesItsCause_data()
{
    QTest::addColumn<TestHttpResponse>("reply");
    QTest::addColumn<QString>("cause");
    // Whether an error box must appear besides the log line.
    QTest::addColumn<bool>("box");

    QTest::newRow("redirect to another host") << TestHttpResponse::redirect("http://localhost:1" + AddPath)
                                              << MC::ExchangeRedirectElsewhere << false;
    // Cut in half, the body "A17A17" would still read as the believable ID A17. A short body must
    // therefore count as a failure, not as an answer.
    QTest::newRow("answer cut short")
        << TestHttpResponse::misbehaving(TestHttpResponse::Behaviour::CloseMidBody, "A17A17", 3)
        << MC::ExchangeCut << false;
    // The bytes look like an ID but have no HTTP status line before them. The lambda is called on
    // the spot, only to set one field within the row.
    QTest::newRow("no HTTP answer") << [] {
        TestHttpResponse response;
        response.raw = "A17\r\n";
        return response;
    }() << MC::ExchangeNotHttp << true;
}

// Support ends, and the log says why, whether or not a box said it too.
void SupportControllerTest::failedSubmissionNamesItsCause()
{
    QFETCH(TestHttpResponse, reply);
    QFETCH(QString, cause);
    QFETCH(bool, box);
    Rig rig;
    rig.server.route(AddPath, reply);
    rig.switchOnAndWait();

    QCOMPARE(rig.window.logTexts(),
             (QStringList{MC::LogRequestSending, MC::LogExchangeFailed + cause, MC::LogSupportOff}));
    // One box at most: the default route for the withdrawal still works, unlike in the test with
    // the stopped server, where both requests fail.
    QCOMPARE(rig.dialogs.errorTexts(), box ? QStringList{cause} : QStringList());
    QCOMPARE(rig.withdrawnIds(), QByteArrayList{"id=nebylo+dosud+p%F8id%ECleno"});
    QCOMPARE(rig.window.flag, 0);
}

// Both patterns hold the test server's real address, so a request sent in spite of the bad setting
// would reach it and be counted.
void SupportControllerTest::badServerSettingSendsNothing_data()
{
    QTest::addColumn<QString>("serverPattern");
    QTest::addColumn<QString>("error");

    QTest::newRow("other scheme") << "ftp://%1" << MC::ServerBadScheme;
    QTest::newRow("path") << "https://%1/helpdesk" << MC::ServerHasPath;
}

// The start-up log says what is wrong, the count is unknown, and switching on fails with the same
// words in the error box, without a byte sent.
void SupportControllerTest::badServerSettingSendsNothing()
{
    QFETCH(QString, serverPattern);
    QFETCH(QString, error);
    Rig rig({}, false, serverPattern);
    // A value that cannot be mistaken for the result, so the change to CountUnknown is seen to
    // happen.
    rig.window.operators = QStringLiteral("7");

    // Start-up writes the opening lines and the settings' problem and asks for the operator count.
    // It has to come before the click, because the check below looks for the problem as the fourth
    // line.
    rig.components->FormCreate();
    rig.switchOnAndWait();

    QCOMPARE(rig.window.logTexts().value(3), QStringLiteral(": ") + error); // after the opening three
    QTRY_COMPARE(rig.window.operators, MC::CountUnknown);
    QCOMPARE(rig.dialogs.errorTexts(), (QStringList{error, error})); // the request, then its withdrawal
    QCOMPARE(rig.window.status, MC::StatusEnded);
    QCOMPARE(rig.window.flag, 0);
    // Connections are counted, not requests: a TLS attempt against this plain HTTP server would
    // never turn into a request.
    QCOMPARE(rig.server.connectionCount(), 0);
}

void SupportControllerTest::launchFailureSwitchesOff()
{
    // An empty launcher folder holds no program to start, so the launch fails after the answer has
    // been accepted.
    QTemporaryDir emptyFolder;
    Rig rig(emptyFolder.path());
    rig.server.route(ConfirmPath,
                     TestHttpResponse::ok(operatorAnswer("ok;" + rig.viewer.connectParameters())));
    rig.switchOnAndWait();
    const qsizetype statusesBefore = rig.window.journalOf("status").size();
    QTRY_COMPARE(rig.window.flag, 0);

    // The parameters are logged as obtained before the launch is tried, and its failure then takes
    // the normal way of switching off.
    QCOMPARE(rig.window.logTexts(),
             (switchedOnLines() +
              QStringList{": " + MC::LogParamsObtained, ": " + MC::LogLaunchFailed, MC::LogSupportOff}));
    QCOMPARE(rig.window.journalOf("status").mid(statusesBefore),
             (QStringList{MC::StatusParamsObtained, MC::StatusClientContacting, MC::StatusEnded}));
    QCOMPARE(rig.withdrawnIds(), QByteArrayList{"id=A17"});
    QVERIFY(!rig.window.lamp);
}

void SupportControllerTest::userSwitchOffWhileWaitingStopsThePoll()
{
    Rig rig;
    rig.switchOnAndWait();
    // Two polls prove that the timer repeats, so the silence checked below means that it was
    // stopped.
    QVERIFY(rig.waitForPolls(2));
    rig.logic().btnSpustitClick();

    QCOMPARE(rig.window.logTexts(), (switchedOnLines() + QStringList{MC::LogSupportOff}));
    QCOMPARE(rig.withdrawnIds(), QByteArrayList{"id=A17"});
    QVERIFY(!rig.components->answerPoll().isEnabled());
    QVERIFY(!rig.components->durationClock().isEnabled());
    const int polls = rig.requestsTo(ConfirmPath).size();
    // Long enough for several poll intervals: nothing more may be asked.
    QTest::qWait(10 * rig.settings.connectInterval);
    QCOMPARE(rig.requestsTo(ConfirmPath).size(), polls);
    // The one question is the consent: switching off by the button asks nothing.
    QCOMPARE(rig.dialogs.questionCount(), 1);
}

// Both answers are tried with and without STOP_SERVER. The setting changes the wording, while the
// answer alone decides whether the window closes.
void SupportControllerTest::closeQuestion_data()
{
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("stopServer");
    QTest::addColumn<QString>("warning");
    QTest::newRow("Yes withdraws and closes") << true << false << MC::CloseText;
    QTest::newRow("No keeps everything running") << false << false << MC::CloseText;
    // Closing then ends the remote-control server as well, and the question says so.
    QTest::newRow("STOP_SERVER=1, Yes") << true << true << MC::CloseTextEndingServer;
    QTest::newRow("STOP_SERVER=1, No") << false << true << MC::CloseTextEndingServer;
}

void SupportControllerTest::closeQuestion()
{
    QFETCH(bool, answer);
    QFETCH(bool, stopServer);
    QFETCH(QString, warning);
    Rig rig({}, stopServer);
    // Checked before switching on, as this is the only moment in the test when support is off
    // without having been on.
    QVERIFY2(rig.logic().FormCloseQuery(), "with support off the window closes without a question");
    QCOMPARE(rig.dialogs.shown.size(), 0);

    rig.switchOnAndWait();
    rig.dialogs.answers = {answer};
    // The return value is the permission to close, so it must equal the user's answer.
    QCOMPARE(rig.logic().FormCloseQuery(), answer);

    QCOMPARE(rig.dialogs.shown.last().caption, MC::CloseCaption);
    QCOMPARE(rig.dialogs.shown.last().text, warning);
    QCOMPARE(rig.window.flag, answer ? 0 : 1);
    QCOMPARE(rig.withdrawnIds(), answer ? QByteArrayList{"id=A17"} : QByteArrayList{});
    QCOMPARE(rig.components->answerPoll().isEnabled(), !answer);
    // One poll more than were already made, so that a request from before the question cannot
    // satisfy the check.
    if (!answer)
        QVERIFY(rig.waitForPolls(rig.requestsTo(ConfirmPath).size() + 1));
}

void SupportControllerTest::addRequestCarriesTheNineFields()
{
    Rig rig;
    rig.switchOnAndWait();

    const QList<TestHttpRequest> adds = rig.requestsTo(AddPath);
    QCOMPARE(adds.size(), 1);
    QCOMPARE(adds[0].method, "POST");
    // The whole body is compared, so the order of the fields counts too. Empty fields are still
    // sent, as firma and poznamka show. An "&" inside a value becomes %26, or it would start a new
    // field, and accented letters are single windows-1250 bytes.
    QCOMPARE(adds[0].body, "ip=10.0.0.5&jmeno=Jan+Nov%E1k&firma=&jazyk=cz&verze=2026.2"
                           "&organizace=Nov%E1k+%26+syn&licence=L-42"
                           "&system=Debian+GNU%2FLinux+12+%28bookworm%29%2C+verze+6.1+%286.1.0-18-amd64%29"
                           "&poznamka=");
    QCOMPARE(rig.window.journalOf("server"), QStringList{rig.settings.site.setting()});
}

// Switches on and off once, then tries again with an add request that fails.
void SupportControllerTest::failedResubmissionWithdrawsThePreviousId()
{
    Rig rig;
    rig.switchOnAndWait();
    rig.logic().btnSpustitClick();
    // From here on the add request gets an error page, so the second attempt brings no ID of its
    // own.
    rig.server.route(AddPath, TestHttpResponse::html(404, "<!DOCTYPE html><p>Not found</p>"));
    const qsizetype linesBefore = rig.window.log.size();
    rig.switchOnAndWait();

    // The label still shows the last ID assigned, and the switch-off withdraws it again.
    QCOMPARE(rig.window.id, "A17");
    QCOMPARE(rig.withdrawnIds(), (QByteArrayList{"id=A17", "id=A17"}));
    QCOMPARE(rig.requestsTo(AddPath).size(), 2);
    QCOMPARE(rig.window.logTexts().mid(linesBefore),
             (QStringList{MC::LogRequestSending, MC::LogConnectFailed, MC::LogSupportOff}));
}

// The argument is whatever follows the first ";", and the text before it is not checked: "a;b;c"
// gives "b;c". Without a ";" the whole answer is the argument.
void SupportControllerTest::operatorAnswerReachesTheServerAsOneArgument_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("argument");
    QTest::newRow("parameters after ok;") << QByteArray("ok;127.0.0.1::1") << "127.0.0.1::1";
    // Only the lower-case word is a refusal. This spelling is passed on like any other parameters.
    QTest::newRow("refusal word in other case") << QByteArray("Disconnected") << "Disconnected";
    QTest::newRow("only the first ; splits") << QByteArray("a;b;c") << "b;c";
    QTest::newRow("no ;") << QByteArray("10.0.0.5") << "10.0.0.5";
    // Nothing follows the ";", yet an empty argument must still be handed over, or "-run" would
    // take the place of the parameters.
    QTest::newRow("trailing ;") << QByteArray("ok;") << "";
}

void SupportControllerTest::operatorAnswerReachesTheServerAsOneArgument()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, argument);
    // The stand-in writes what it received to this file before it tries to connect anywhere.
    QTemporaryDir folder;
    const QString report = folder.filePath("report.json");
    qputenv("PENDRIX_STANDIN_REPORT", report.toLocal8Bit());
    Rig rig;
    rig.server.route(ConfirmPath, TestHttpResponse::ok(operatorAnswer(answer)));
    rig.switchOnAndWait();

    // The stand-in cannot reach these addresses, ends, and its end switches support off.
    QTRY_COMPARE(rig.window.flag, 0);
    qunsetenv("PENDRIX_STANDIN_REPORT");
    QFile file(report);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonArray argv = QJsonDocument::fromJson(file.readLine()).object().value("argv").toArray();
    // The program and four arguments. An empty parameter counts as well, so the number is the same
    // in each row.
    QCOMPARE(argv.size(), 5);
    QCOMPARE(argv[1].toString(), "-sc");
    QCOMPARE(argv[2].toString(), "-connect");
    QCOMPARE(argv[3].toString(), argument);
    QCOMPARE(argv[4].toString(), "-run");
    // This text joins the arguments with blanks, so an empty one leaves two blanks in a row. It
    // cannot show where arguments begin and end, which is why the report is checked first.
    QCOMPARE(rig.components->remoteControl().CommandLine(),
             "./Pendrix.dll -sc -connect " + argument + " -run");
    QCOMPARE(rig.withdrawnIds(), QByteArrayList{"id=A17"});
    // The session failed, not the launch: the program did start, and the log must not claim
    // otherwise.
    QVERIFY(!rig.window.logTexts().contains(": " + MC::LogLaunchFailed));
}

// Empty <parametry> tags mean that no operator has decided yet, so nothing in the window may
// change.
void SupportControllerTest::emptyAnswerKeepsPolling()
{
    Rig rig;
    rig.server.route(ConfirmPath, TestHttpResponse::ok(operatorAnswer("")));
    rig.switchOnAndWait();
    QVERIFY(rig.waitForPolls(3));
    QCOMPARE(rig.window.flag, 1);
    QCOMPARE(rig.window.status, MC::StatusWaiting);
    QCOMPARE(rig.window.logTexts(), switchedOnLines());
    QVERIFY(rig.components->answerPoll().isEnabled());
    // Each poll waits its 200 ms once the answer is in.
    QVERIFY(rig.sleeps.size() >= 2);
    // Any other value would mean that the 10 ms steps of a server start had run.
    QVERIFY(std::all_of(rig.sleeps.cbegin(), rig.sleeps.cend(), [](int ms) { return ms == 200; }));
}

void SupportControllerTest::confirmationUrlCarriesTheIdEncoded()
{
    Rig rig;
    rig.server.route(AddPath, TestHttpResponse::ok("A 1&b=2#\xF8") /* ř in windows-1250 */);
    rig.switchOnAndWait();
    QVERIFY(rig.waitForPolls(1));
    // In the address a blank becomes %20, and "&" and "#" are escaped, or they would end the
    // parameter or begin a fragment. The byte F8 goes back as it came, not as UTF-8.
    QCOMPARE(rig.requestsTo(ConfirmPath).first().pathAndQuery(),
             "/helpdesk/request_confirm.php?id=A%201%26b%3D2%23%F8");
    rig.logic().btnSpustitClick();
    // The same ID in a form body: only the blank is written differently, as "+".
    QCOMPARE(rig.withdrawnIds(), QByteArrayList{"id=A+1%26b%3D2%23%F8"});
}

// Each row gives the raw reply, the text shown for it, and the two encodings sent back, one in the
// poll's address and one in the withdrawal's body.
void SupportControllerTest::idIsTakenWhole_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QByteArray>("withdrawal");
    QTest::newRow("line break at the end") << QByteArray("A17\r\n") << "A17\\x0D\\x0A"
                                           << QByteArray("id=A17%0D%0A") << QByteArray("id=A17%0D%0A");
    // Blanks are part of the ID and are not trimmed, as the helpdesk would not recognise a
    // shortened one.
    QTest::newRow("blanks at the end")
        << QByteArray("A17  ") << "A17  " << QByteArray("id=A17%20%20") << QByteArray("id=A17++");
    // Shown unescaped, the line feed would let the rest of the reply pass for a log entry of its
    // own with its own time.
    QTest::newRow("a forged log line")
        << QByteArray("A17\n10:00:00: Vzd\xE1len\xE1 podpora byla vypnuta")
        << "A17\\x0A10:00:00: Vzdálená podpora byla vypnuta"
        << QByteArray("id=A17%0A10%3A00%3A00%3A%20Vzd%E1len%E1%20podpora%20byla%20vypnuta")
        << QByteArray("id=A17%0A10%3A00%3A00%3A+Vzd%E1len%E1+podpora+byla+vypnuta");
    // The literal is split because "\07" would be read as one octal escape. The length 4 is given
    // since the text would otherwise end at the NUL: A, 1, NUL, 7.
    QTest::newRow("a NUL") << QByteArray("A1\0"
                                         "7",
                                         4)
                           << "A1\\x007" << QByteArray("id=A1%007") << QByteArray("id=A1%007");
}

// A helpdesk script that ends its answer with a line break still works: the ID goes back byte for byte,
// and what it holds cannot start a line of the log.
void SupportControllerTest::idIsTakenWhole()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, shown);
    QFETCH(QByteArray, query);
    QFETCH(QByteArray, withdrawal);
    Rig rig;
    rig.server.route(AddPath, TestHttpResponse::ok(reply));
    rig.switchOnAndWait();
    QVERIFY(rig.waitForPolls(1));

    QCOMPARE(rig.window.id, shown);
    // The ID stands in the second line, after the one about sending the request.
    QCOMPARE(rig.window.logTexts().value(1), MC::LogIdAssigned + shown);
    QCOMPARE(rig.requestsTo(ConfirmPath).first().pathAndQuery(), "/helpdesk/request_confirm.php?" + query);
    rig.logic().btnSpustitClick();
    QCOMPARE(rig.withdrawnIds(), QByteArrayList{withdrawal});
}

// The time shown is worked out from the clock, not by counting ticks.
void SupportControllerTest::durationCountsFromConsent()
{
    Rig rig;
    rig.switchOnAndWait();
    rig.now = rig.now.addSecs(3600);
    // Called directly, so that the first value does not depend on when the timer fires.
    rig.logic().PocitadloTimer();
    QCOMPARE(rig.window.duration, "01:00:00");
    // One hour and then 23 hours and 5 seconds make 86405 seconds, which is a full day and 5
    // seconds. The display starts again at zero after a day. This time the running timer has to
    // bring the new value.
    rig.now = rig.now.addSecs(23 * 3600 + 5);
    QTRY_COMPARE(rig.window.duration, "00:00:05");
}

void SupportControllerTest::serverEndDuringNextSubmissionWithdrawsBothIds()
{
    Rig rig;
    rig.server.route(ConfirmPath,
                     TestHttpResponse::ok(operatorAnswer("ok;" + rig.viewer.connectParameters())));
    rig.switchOnAndWait();
    QTRY_COMPARE(rig.viewer.sessionCount(), 1);
    rig.logic().btnSpustitClick(); // support off; the remote-control server runs on

    // The next request: while its add post waits for the reply, the earlier server ends. The reply
    // B2 is held until the switch-off that this end causes has withdrawn.
    rig.server.route(AddPath, TestHttpResponse::ok("B2"));
    // While the add reply is held, the viewer closes and the first server ends, and that end
    // switches support off in the middle of the submission.
    rig.server.onRequest = [&](const TestHttpRequest& request) {
        if (request.path() == AddPath) {
            rig.server.holdAnswers(true);
            rig.viewer.disconnectAll();
        } else if (request.path() == DeletePath && rig.server.heldCount() > 0) {
            // Holding stops first, so that this withdrawal is answered at once. The add reply is
            // released by a separate event, after the handler has returned. The later withdrawal
            // of B2 finds nothing held and takes the ordinary way.
            rig.server.holdAnswers(false);
            QTimer::singleShot(0, &rig.server, [&] { rig.server.releaseHeld(); });
        }
    };
    const qsizetype linesBefore = rig.window.log.size();
    rig.switchOnAndWait();

    // The first A17 comes from the click and the second from the server's end, when the label
    // still showed the old ID. B2 is withdrawn because its reply came after support had gone off.
    QCOMPARE(rig.withdrawnIds(), (QByteArrayList{"id=A17", "id=A17", "id=B2"}));
    QCOMPARE(rig.window.flag, 0);
    QCOMPARE(rig.window.id, "B2");
    QVERIFY(!rig.components->answerPoll().isEnabled());
    const int polls = rig.requestsTo(ConfirmPath).size();
    QTest::qWait(10 * rig.settings.connectInterval);
    QCOMPARE(rig.requestsTo(ConfirmPath).size(), polls);
    // Only the first submission was completed. The late ID is logged, but it must not start the
    // waiting.
    QCOMPARE(rig.window.logTexts().count(MC::LogRequestSent), 1);
    QCOMPARE(rig.window.logTexts().mid(linesBefore),
             (QStringList{MC::LogRequestSending, MC::LogSupportOff, MC::LogIdAssigned + "B2"}));
}

// Support goes off by itself while the user is still reading the close question. The Yes given
// afterwards must only close the window; treated as a click on the button, it would switch support
// on again.
void SupportControllerTest::serverEndWhileCloseQuestionIsOpenNeverSwitchesOn()
{
    Rig rig;
    rig.server.route(ConfirmPath,
                     TestHttpResponse::ok(operatorAnswer("ok;" + rig.viewer.connectParameters())));
    rig.switchOnAndWait();
    QTRY_COMPARE(rig.viewer.sessionCount(), 1);

    // Runs while the dialog is open, and waits there until the server's end has been dealt with.
    // Only then is the Yes returned.
    rig.dialogs.whileOpen = [&] {
        rig.viewer.disconnectAll();
        QVERIFY(QTest::qWaitFor([&] { return rig.window.flag == 0; }, 5000));
    };
    rig.dialogs.answers = {true};
    // Closing is still allowed, although there is nothing left to switch off.
    QVERIFY(rig.logic().FormCloseQuery());

    QCOMPARE(rig.window.flag, 0);
    QCOMPARE(rig.dialogs.questionCount(), 2); // consent, then the close question: never a new consent
    QCOMPARE(rig.withdrawnIds(), QByteArrayList{"id=A17"});
    QCOMPARE(rig.requestsTo(AddPath).size(), 1);
}

void SupportControllerTest::slowConfirmationIsActedOnOnce()
{
    Rig rig;
    TestHttpResponse slow = TestHttpResponse::ok(operatorAnswer("ok;" + rig.viewer.connectParameters()));
    // With a five-digit port the body has 49 bytes, which makes seven chunks of at most 8 bytes.
    slow.chunkSize = 8;
    slow.chunkDelayMs = 15; // the body takes several poll intervals to arrive
    rig.server.route(ConfirmPath, slow);
    // Qt never re-enters a timer's own slot, so the nested tick comes as a direct call: whatever
    // delivers it, a tick inside the poll's own fetch must not fetch and act a second time.
    rig.server.onRequest = [&](const TestHttpRequest& request) {
        // Deferred by a zero timer, so the extra tick comes once this handler has returned and the
        // fetch is waiting for the rest of the body.
        if (request.path() == ConfirmPath)
            QTimer::singleShot(0, &rig.server, [&] { rig.logic().Pocitadlo2Timer(); });
    };
    rig.switchOnAndWait();

    QTRY_COMPARE(rig.viewer.sessionCount(), 1);
    // The nested tick would have sent a second request, had it not been turned away.
    QCOMPARE(rig.requestsTo(ConfirmPath).size(), 1);
    QCOMPARE(rig.window.logTexts().count(": " + MC::LogParamsObtained), 1);
    QVERIFY(!rig.window.logTexts().contains(": " + MC::LogLaunchFailed));
    QCOMPARE(rig.window.flag, 1);
    // Watching means that the one started server is running and that its end will be reported.
    QCOMPARE(rig.components->remoteControl().state(), ServerLauncher::State::Watching);
    rig.viewer.disconnectAll();
    QTRY_COMPARE(rig.window.flag, 0);
}

void SupportControllerTest::switchOnAndOffFollowTheirStepsInOrder()
{
    Rig rig;
    // The recorder puts "log: " before each line, followed by the fixed time.
    const QString at = QStringLiteral("log: 9:05:03");
    rig.switchOnAndWait();
    // The caption and the flag change before the ID arrives, so a click during the submission
    // already means switching off. The lamp is lit for the exchange only.
    QCOMPARE(
        rig.window.journal,
        (QStringList{"server: " + rig.settings.site.setting(), "animation: start", at + MC::LogRequestSending,
                     "status: " + MC::StatusContacting, "caption: " + MC::CaptionSwitchOff, "flag: 1",
                     "lamp: on", at + MC::LogIdAssigned + "A17", "id: A17", at + MC::LogRequestSent,
                     "status: " + MC::StatusWaiting, at + MC::LogWaiting, "lamp: off"}));
    QVERIFY(rig.waitForPolls(1));

    // The poll is off and the lamp lit before the withdrawal goes out.
    bool pollEnabledDuringWithdrawal = true;
    // Both variables start with the value the checks below refuse, so the test also fails if no
    // withdrawal is sent at all.
    bool lampDuringWithdrawal = false;
    rig.server.onRequest = [&](const TestHttpRequest& request) {
        if (request.path() == DeletePath) {
            pollEnabledDuringWithdrawal = rig.components->answerPoll().isEnabled();
            lampDuringWithdrawal = rig.window.lamp;
        }
    };
    // Separates the steps of switching off from those already compared.
    const qsizetype before = rig.window.journal.size();
    rig.logic().btnSpustitClick();
    QVERIFY(!pollEnabledDuringWithdrawal);
    QVERIFY(lampDuringWithdrawal);
    // The window reports the end only after the flag is down, and asks for attention last, when
    // everything else is settled.
    QCOMPARE(
        rig.window.journal.mid(before),
        (QStringList{"lamp: on", "caption: " + MC::CaptionSwitchOn, "flag: 0", "status: " + MC::StatusEnded,
                     at + MC::LogSupportOff, "lamp: off", "animation: stop", "attention"}));
}

// Two causes for switching off meet here, the user's click and the server's end, and only one of
// them may act.
void SupportControllerTest::serverEndDuringSwitchOffWithdrawsOnce()
{
    Rig rig;
    rig.server.route(ConfirmPath,
                     TestHttpResponse::ok(operatorAnswer("ok;" + rig.viewer.connectParameters())));
    rig.switchOnAndWait();
    QTRY_COMPARE(rig.viewer.sessionCount(), 1);

    // The remote-control server ends while the user's switch-off waits for its withdrawal; the
    // withdrawal is answered only once that end has been reported.
    QTimer release;
    // Looks every 5 ms whether the launcher has gone back to Ready, and only then lets the
    // withdrawal's answer out.
    connect(&release, &QTimer::timeout, &rig.server, [&] {
        if (rig.components->remoteControl().state() == ServerLauncher::State::Ready) {
            release.stop();
            rig.server.holdAnswers(false);
            rig.server.releaseHeld();
        }
    });
    rig.server.onRequest = [&](const TestHttpRequest& request) {
        // The check of the timer keeps a second withdrawal from restarting the sequence while the
        // first is still held.
        if (request.path() == DeletePath && !release.isActive()) {
            rig.server.holdAnswers(true);
            rig.viewer.disconnectAll();
            release.start(5);
        }
    };
    // Returns only once the withdrawal is answered. The timer and the sockets go on working in the
    // meantime, since the exchange runs the event loop.
    rig.logic().btnSpustitClick();

    QCOMPARE(rig.window.flag, 0);
    QCOMPARE(rig.components->remoteControl().state(), ServerLauncher::State::Ready);
    QCOMPARE(rig.withdrawnIds(), QByteArrayList{"id=A17"});
    QCOMPARE(rig.window.logTexts().count(MC::LogSupportOff), 1);
    // A second switch-off would have added another "0".
    QCOMPARE(rig.window.journalOf("flag"), (QStringList{"1", "0"}));
}

void SupportControllerTest::answerArrivingAfterSwitchOffIsNotActedOn()
{
    Rig rig;
    rig.server.route(ConfirmPath,
                     TestHttpResponse::ok(operatorAnswer("ok;" + rig.viewer.connectParameters())));
    // Support is switched off while the poll waits for the operator's answer; the answer arrives
    // after the withdrawal.
    rig.server.onRequest = [&](const TestHttpRequest& request) {
        // Acts on the first poll only. The click is deferred so that it arrives while the poll is
        // waiting for its held answer.
        if (request.path() == ConfirmPath && rig.requestsTo(ConfirmPath).size() == 1) {
            rig.server.holdAnswers(true);
            QTimer::singleShot(0, &rig.server, [&] { rig.logic().btnSpustitClick(); });
        } else if (request.path() == DeletePath) {
            // The withdrawal itself must be answered, so holding ends here, and the old answer
            // follows in a later event.
            rig.server.holdAnswers(false);
            QTimer::singleShot(0, &rig.server, [&] { rig.server.releaseHeld(); });
        }
    };
    rig.switchOnAndWait();

    QTRY_COMPARE(rig.window.flag, 0);
    // Until the held answer is out, the checks below would prove nothing about how it is treated.
    QTRY_COMPARE(rig.server.heldCount(), 0);
    QTRY_VERIFY(!rig.window.lamp);
    QCOMPARE(rig.withdrawnIds(), QByteArrayList{"id=A17"});
    // The late answer was a valid acceptance, so a session here would mean that it had been acted
    // on after all.
    QCOMPARE(rig.viewer.sessionCount(), 0);
    QVERIFY(!rig.window.logTexts().contains(": " + MC::LogParamsObtained));
    QCOMPARE(rig.components->remoteControl().state(), ServerLauncher::State::Ready);
    QVERIFY(!rig.components->answerPoll().isEnabled());
}

void SupportControllerTest::attentionWhenTheOperatorActsOrSupportEnds_data()
{
    // Which way the session goes. The test turns each word into a route or an action.
    QTest::addColumn<QString>("course");
    // The status shown when each request for attention was made, in order.
    QTest::addColumn<QStringList>("statuses");
    // Attention is asked for as soon as the operator accepts, before the status changes, hence the
    // first entry is still StatusWaiting. The second request comes with the end.
    QTest::newRow("accepted, then the operator disconnects")
        << "accept" << QStringList{MC::StatusWaiting, MC::StatusEnded};
    QTest::newRow("refused") << "refuse" << QStringList{MC::StatusEnded};
    QTest::newRow("switched off by the user while waiting") << "switch off" << QStringList{MC::StatusEnded};
}

void SupportControllerTest::attentionWhenTheOperatorActsOrSupportEnds()
{
    QFETCH(QString, course);
    QFETCH(QStringList, statuses);
    Rig rig;
    // The switch-off course keeps the default route, on which no operator ever answers.
    if (course == "accept")
        rig.server.route(ConfirmPath,
                         TestHttpResponse::ok(operatorAnswer("ok;" + rig.viewer.connectParameters())));
    else if (course == "refuse")
        rig.server.route(ConfirmPath, TestHttpResponse::ok(operatorAnswer("disconnected")));
    rig.switchOnAndWait();
    QVERIFY2(!rig.window.journal.contains("attention"), "switching on is the user's own doing");

    if (course == "accept") {
        QTRY_COMPARE(rig.viewer.sessionCount(), 1);
        rig.viewer.disconnectAll();
    } else if (course == "switch off") {
        QVERIFY(rig.waitForPolls(1));
        rig.logic().btnSpustitClick();
    }
    QTRY_COMPARE(rig.window.flag, 0);

    // Replays the journal and remembers the latest status, so each "attention" can be paired with
    // what the window showed at that moment.
    QStringList shownAtAttention;
    QString shown;
    for (const QString& entry : std::as_const(rig.window.journal)) {
        // "status: " is 8 characters long; the rest is the text itself.
        if (entry.startsWith("status: "))
            shown = entry.mid(8);
        else if (entry == "attention")
            shownAtAttention.append(shown);
    }
    QCOMPARE(shownAtAttention, statuses);
}

// Checks that the server ends with support only when the setting asks for it, whether support is
// ended by the button or by closing, and also when the server resists or has started a second
// process.
void SupportControllerTest::stopServerSetting_data()
{
    QTest::addColumn<bool>("stopServer");
    QTest::addColumn<bool>("byClosing"); // the close question confirmed, else the button
    QTest::addColumn<QByteArray>("behaviour");
    QTest::newRow("switch-off ends it") << true << false << QByteArray();
    QTest::newRow("confirmed close ends it") << true << true << QByteArray();
    QTest::newRow("SIGTERM ignored: killed after the grace time")
        << true << false << QByteArray("PENDRIX_STANDIN_IGNORE_TERM");
    QTest::newRow("closing, SIGTERM ignored: killed after the grace time")
        << true << true << QByteArray("PENDRIX_STANDIN_IGNORE_TERM");
    QTest::newRow("switch-off ends the service it started too")
        << true << false << QByteArray("PENDRIX_STANDIN_DAEMON");
    // Ended later by the operator, never by a signal of ours.
    QTest::newRow("without it, outlives the switch-off") << false << false << QByteArray();
    QTest::newRow("without it, outlives the close") << false << true << QByteArray();
}

void SupportControllerTest::stopServerSetting()
{
    QFETCH(bool, stopServer);
    QFETCH(bool, byClosing);
    QFETCH(QByteArray, behaviour);
    const auto restore = standInBehaviour(behaviour);
    // Decides which grace time fits the row and whether the time taken is checked.
    const bool ignoresTerm = behaviour == "PENDRIX_STANDIN_IGNORE_TERM";
    // In the daemon row the service connects to the viewer too, so two processes have to be
    // followed.
    const int sessions = behaviour == "PENDRIX_STANDIN_DAEMON" ? 2 : 1;

    Rig rig({}, stopServer);
    ServerLauncher& launcher = rig.components->remoteControl();
    // With the 60-second grace time a server gone within the 10-second wait must have obeyed
    // SIGTERM. Only the rows that ignore the signal use the short one, where the kill is what is
    // tested.
    launcher.setStopGraceMs(ignoresTerm ? StopGraceMs : LongStopGraceMs);
    QList<quint32> ends;
    // Collects the exit codes reported, so the test can tell a reported end from one that was kept
    // quiet.
    connect(&launcher, &ServerLauncher::OnTerminate, this, [&](quint32 code) { ends.append(code); });
    rig.server.route(ConfirmPath,
                     TestHttpResponse::ok(operatorAnswer("ok;" + rig.viewer.connectParameters())));
    rig.switchOnAndWait();
    QTRY_COMPARE(rig.viewer.sessionCount(), sessions);
    QList<qint64> processes;
    for (int session = 0; session < sessions; ++session) {
        // Makes sure the report has arrived before its process number is used, which has to be
        // read while the session is still open.
        QCOMPARE(rig.viewer.arguments(session).size(), 5);
        processes.append(rig.viewer.pid(session));
    }

    // Started before the stop is asked for, so the time measured cannot come out shorter than the
    // real grace time.
    QElapsedTimer sinceStop;
    sinceStop.start();
    if (byClosing) {
        rig.dialogs.answers = {true};
        QVERIFY(rig.logic().FormCloseQuery());
    } else {
        rig.logic().btnSpustitClick();
    }
    QCOMPARE(rig.window.flag, 0);
    const QStringList ending =
        stopServer ? QStringList{MC::LogServerStopping, MC::LogSupportOff} : QStringList{MC::LogSupportOff};
    QCOMPARE(rig.window.logTexts(), (switchedOnLines() + QStringList{": " + MC::LogParamsObtained} + ending));
    if (stopServer) {
        // The connection closing would not be enough: the process itself must be gone, for each
        // one that was started.
        for (const qint64 process : std::as_const(processes))
            QTRY_VERIFY_WITH_TIMEOUT(!processRunning(process), 10000);
        if (ignoresTerm)
            QVERIFY2(sinceStop.elapsed() >= StopGraceMs, qPrintable(QString::number(sinceStop.elapsed())));
        QTRY_VERIFY(!launcher.stopPending());
        // A server that was asked to end is no news: support went off with the stop.
        QVERIFY(ends.isEmpty());
    } else {
        // Still being watched, although support is off, so the later end is noticed and reported.
        QCOMPARE(launcher.state(), ServerLauncher::State::Watching);
        QVERIFY(rig.viewer.sessionOpen(0));
        QVERIFY(!launcher.stopPending());
        rig.viewer.disconnectAll();
        // Code 0: the server left by itself when the operator disconnected.
        QTRY_COMPARE_WITH_TIMEOUT(ends, QList<quint32>{0u}, 10000);
    }
    // The end's report, if any, changed nothing: support was off already.
    QCOMPARE(rig.window.logTexts().count(MC::LogSupportOff), 1);
    QCOMPARE(rig.window.journalOf("flag"), (QStringList{"1", "0"}));
    QCOMPARE(rig.withdrawnIds(), QByteArrayList{"id=A17"});
}

void SupportControllerTest::switchingOnAgainDuringTheStopGrace()
{
    // The first server takes its whole grace time to go.
    std::optional ignoring(standInBehaviour("PENDRIX_STANDIN_IGNORE_TERM"));
    // STOP_SERVER is on, so the first switch-off starts a stop that lasts while the second request
    // is made.
    Rig rig({}, true);
    ServerLauncher& launcher = rig.components->remoteControl();
    // Leaves the second server time to start and connect before the first one is killed.
    launcher.setStopGraceMs(1000);
    // The operator accepts every request at once.
    rig.server.route(ConfirmPath,
                     TestHttpResponse::ok(operatorAnswer("ok;" + rig.viewer.connectParameters())));
    rig.switchOnAndWait();
    QTRY_COMPARE(rig.viewer.sessionCount(), 1);
    const qint64 first = rig.viewer.pid(0);
    // The first server keeps the behaviour it inherited. Removing the variable now lets the second
    // one obey SIGTERM.
    ignoring.reset();
    rig.logic().btnSpustitClick();
    QCOMPARE(rig.window.flag, 0);
    // The switch-off does not wait for the server to go: support is off while the stop is still
    // under way.
    QVERIFY(launcher.stopPending());

    rig.switchOnAndWait();
    QTRY_COMPARE(rig.viewer.sessionCount(), 2);
    QCOMPARE(rig.viewer.arguments(1).size(), 5);
    // Without this check the rest could pass with the two servers simply running one after the
    // other.
    QVERIFY2(processRunning(first), "the new server started within the first one's grace time");
    QCOMPARE(rig.window.flag, 1);

    // The first one's end leaves the new session alone.
    QTRY_VERIFY_WITH_TIMEOUT(!processRunning(first), 10000);
    QTRY_VERIFY(!launcher.stopPending());
    QCOMPARE(rig.window.flag, 1);
    QVERIFY(rig.viewer.sessionOpen(1));
    const QStringList connected = switchedOnLines() + QStringList{": " + MC::LogParamsObtained};
    // The first server's end adds no line between or after these, so it was not taken for the end
    // of the new session.
    QCOMPARE(rig.window.logTexts(),
             (connected + QStringList{MC::LogServerStopping, MC::LogSupportOff} + connected));

    // Ends the second server too, so that no process is left when the test is over.
    rig.logic().btnSpustitClick();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.viewer.sessionOpen(1), 10000);
    QTRY_VERIFY(!launcher.stopPending());
}

// The columns say what is going on when the session ends, how the helpdesk answers the withdrawal,
// and which withdrawals it must have received.
void SupportControllerTest::sessionEndWithdrawsWithoutAsking_data()
{
    QTest::addColumn<bool>("supportOn");
    QTest::addColumn<bool>("serverRuns");
    QTest::addColumn<bool>("stopServer");
    QTest::addColumn<TestHttpResponse>("withdrawalReply");
    QTest::addColumn<QByteArrayList>("withdrawn");
    const TestHttpResponse answered = TestHttpResponse::ok({});
    const QByteArrayList a17{"id=A17"};
    QTest::newRow("support off") << false << false << false << answered << QByteArrayList{};
    QTest::newRow("waiting for an operator") << true << false << false << answered << a17;
    // The request does reach the helpdesk, so it is counted as withdrawn, but no answer comes. The
    // logic has to give up waiting by itself.
    QTest::newRow("withdrawal never answered")
        << true << false << false << TestHttpResponse::misbehaving(TestHttpResponse::Behaviour::Stall) << a17;
    QTest::newRow("connected, STOP_SERVER=1: the server is ended") << true << true << true << answered << a17;
    QTest::newRow("connected, STOP_SERVER=0: the server stays") << true << true << false << answered << a17;
}

// Logout or shutdown: nothing is asked or shown, the request is withdrawn within the bound, and the
// remote-control server fares as a confirmed close leaves it.
void SupportControllerTest::sessionEndWithdrawsWithoutAsking()
{
    QFETCH(bool, supportOn);
    QFETCH(bool, serverRuns);
    QFETCH(bool, stopServer);
    QFETCH(TestHttpResponse, withdrawalReply);
    QFETCH(QByteArrayList, withdrawn);
    Rig rig({}, stopServer);
    ServerLauncher& launcher = rig.components->remoteControl();
    launcher.setStopGraceMs(StopGraceMs);
    QList<quint32> ends;
    connect(&launcher, &ServerLauncher::OnTerminate, this, [&](quint32 code) { ends.append(code); });
    rig.server.route(DeletePath, withdrawalReply);
    // Without this route the poll finds no operator, and no server is started.
    if (serverRuns)
        rig.server.route(ConfirmPath,
                         TestHttpResponse::ok(operatorAnswer("ok;" + rig.viewer.connectParameters())));
    if (supportOn) {
        rig.switchOnAndWait();
        QVERIFY(rig.waitForPolls(1));
    }
    qint64 serverPid = 0;
    if (serverRuns) {
        QTRY_COMPARE(rig.viewer.sessionCount(), 1);
        // Read now, because the session may be closed by the time the process is checked.
        serverPid = rig.viewer.pid(0);
    }
    // The consent has been counted already, where there was one, so any increase would be a
    // question asked at the session's end.
    const int questions = rig.dialogs.questionCount();

    QElapsedTimer took;
    {
        // The helpdesk must be able to answer while endSession keeps this thread busy. The scope
        // ends before the checks, so the server is back on this thread when its requests are read.
        const ServedAside aside(rig.server);
        took.start();
        QCOMPARE(rig.logic().endSession(true), SupportController::SessionEnd::Done);
    }
    // This bound matters most in the row where the helpdesk stalls, since a logout cannot be held
    // up for long.
    QVERIFY2(took.elapsed() < 3000, QByteArray::number(took.elapsed()).constData());
    QCOMPARE(rig.dialogs.questionCount(), questions);
    QCOMPARE(rig.dialogs.errorTexts(), QStringList{});
    QCOMPARE(rig.withdrawnIds(), withdrawn);
    QVERIFY(!rig.components->answerPoll().isEnabled());
    QVERIFY(!rig.components->durationClock().isEnabled());
    if (serverRuns && stopServer) {
        QTRY_VERIFY_WITH_TIMEOUT(!processRunning(serverPid), 10000);
        QTRY_VERIFY(!launcher.stopPending());
    } else if (serverRuns) {
        // The same rule as for closing: without STOP_SERVER the session runs on until the operator
        // ends it.
        QCOMPARE(launcher.state(), ServerLauncher::State::Watching);
        QVERIFY(rig.viewer.sessionOpen(0));
        rig.viewer.disconnectAll();
        QTRY_COMPARE_WITH_TIMEOUT(ends.size(), 1, 10000);
    }
    // Support stays off: the server's end, a tick or the user's button starts nothing more.
    rig.logic().Pocitadlo2Timer();
    // The tick sent no second withdrawal, and neither did the server's end in the rows where it
    // had run.
    QCOMPARE(rig.withdrawnIds(), withdrawn);
}

void SupportControllerTest::forkedServerEndsWithSupport()
{
    // Set before the server starts, and kept until the end of the test.
    const auto restore = standInBehaviour("PENDRIX_STANDIN_FORK");
    Rig rig({}, true);
    rig.components->remoteControl().setStopGraceMs(StopGraceMs);
    rig.server.route(ConfirmPath,
                     TestHttpResponse::ok(operatorAnswer("ok;" + rig.viewer.connectParameters())));
    rig.switchOnAndWait();
    QTRY_COMPARE(rig.viewer.sessionCount(), 1);

    // The started process hands the session to its child and ends; its report switches support off,
    // and the stop reaches the child that still holds the session.
    QTRY_COMPARE(rig.window.flag, 0);
    // The viewer sees the connection close only when the child that took it over is gone as well.
    QTRY_VERIFY_WITH_TIMEOUT(!rig.viewer.sessionOpen(0), 10000);
    QCOMPARE(rig.window.logTexts(),
             (switchedOnLines() +
              QStringList{": " + MC::LogParamsObtained, MC::LogServerStopping, MC::LogSupportOff}));
}

// STOP_SERVER is on, but the server has already left with nothing behind it. The log therefore has
// no LogServerStopping line, unlike in the test above, where a child was still running.
void SupportControllerTest::serverEndedByItselfIsNotSignalled()
{
    Rig rig({}, true);
    ServerLauncher& launcher = rig.components->remoteControl();
    rig.server.route(ConfirmPath,
                     TestHttpResponse::ok(operatorAnswer("ok;" + rig.viewer.connectParameters())));
    rig.switchOnAndWait();
    QTRY_COMPARE(rig.viewer.sessionCount(), 1);
    QCOMPARE(rig.viewer.arguments(0).size(), 5);

    rig.viewer.disconnectAll();
    QTRY_COMPARE(rig.window.flag, 0);
    QCOMPARE(rig.window.logTexts(),
             (switchedOnLines() + QStringList{": " + MC::LogParamsObtained, MC::LogSupportOff}));
    QVERIFY(!launcher.stopPending());
    // With nothing left to stop, the call reports that by returning false.
    QVERIFY(!launcher.StopServer());
}

QTEST_GUILESS_MAIN(SupportControllerTest)
#include "tst_supportcontroller.moc"
