/*
 * Runs the support window in this process against a helpdesk server started as a separate process,
 * and plays the user and the operator in turn. init() starts a fresh server and then the window
 * for each test or data row, and returns once the operator count shown has followed the server
 * from 0 to 1. The tests click the toggle, post operator actions through api() and compare the
 * window's flag and labels with the JSON that state() fetches. cleanup() takes the parts down in
 * reverse order and expects the server to exit with code 0.
 */
#include "control/MessageCatalogue.h"
#include "control/SupportComponents.h"
#include "DevServerProcess.h"
#include "HttpTestClient.h"
#include "SupportRig.h"
#include "TestCertificates.h"
#include "ui/QtDialogs.h"
#include "ui/TformMain.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace MC = MessageCatalogue;

namespace {

// How long a wait for the next count or poll may take: over https each is a handshake with the server, which
// a busy machine may make slowly; the wait ends as soon as the exchange does.
constexpr int ExchangeWaitMs = 60000;

} // namespace

// The whole support cycle as a user and an operator live it: the real window and message boxes,
// the real development helpdesk server with its operator API, and the stand-in remote-control
// server connecting to the server's viewer. A row tagged "https" runs it over TLS, with the server's
// certificate issued by a test authority that the settings name as CA_FILE.
class DevServerCycleTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void acceptedRequestConnectsAndEndsWithTheOperator_data();
    void acceptedRequestConnectsAndEndsWithTheOperator();
    void refusedRequestSwitchesOff();
    void userSwitchesOffWhileWaiting();

private:
    // Fetches the state over HTTP on every call, so a QTRY macro around it, or around anything
    // built on it, asks the server again at each attempt.
    QJsonObject state() { return m_http.json(m_server->url(QStringLiteral("/api/state"))); }
    QJsonArray requests() { return state()[QStringLiteral("requests")].toArray(); }
    QJsonObject onlyRequest();
    bool api(const QString& action, QList<QPair<QString, QString>> fields);
    void switchOnWithConsent();
    // The name must belong to an existing QLabel: the result of findChild is used without a null
    // check.
    QString text(const char* name) const { return m_window->findChild<QLabel*>(QLatin1String(name))->text(); }
    void verifyNothingLeftWaiting();

    std::unique_ptr<DevServerProcess> m_server;
    HttpTestClient m_http;
    std::unique_ptr<TformMain> m_window;
    std::unique_ptr<QtDialogs> m_dialogs;
    // Built from references to the window and the dialogs, so it is created after both and has to
    // be reset before them.
    std::unique_ptr<SupportComponents> m_components;
    TestCertificates m_certificates;
};

void DevServerCycleTest::initTestCase()
{
    QVERIFY(m_certificates.make());
    QFile authority(m_certificates.authorityFile());
    QVERIFY(authority.open(QIODevice::ReadOnly));
    // The operator's side trusts the test authority too; verification stays on for both.
    m_http.setAuthorities(QSslCertificate::fromData(authority.readAll()));
}

void DevServerCycleTest::init()
{
    using Kind = TestCertificates::Kind;
    // Functions without a _data slot have no tag; a null tag compares as an empty string, so they
    // run over http.
    const bool tls = QLatin1String(QTest::currentDataTag()) == QLatin1String("https");
    m_server = std::make_unique<DevServerProcess>();
    const QStringList arguments =
        tls ? QStringList{QStringLiteral("--tls-cert"), m_certificates.certificateFile(Kind::Valid),
                          QStringLiteral("--tls-key"), m_certificates.keyFile(Kind::Valid)}
            : QStringList{};
    QVERIFY2(m_server->start(arguments), qPrintable(m_server->errorOutput()));

    ConnectionSettings settings =
        rigSettings(QStringLiteral("127.0.0.1:%1").arg(m_server->httpPort()), 100, 100);
    // Both settings change together: the https address makes the client use TLS, and the policy
    // names the authority that issued the server's certificate.
    if (tls) {
        settings.site = HelpdeskSite::parse(QStringLiteral("https://127.0.0.1:%1").arg(m_server->httpPort()));
        settings.tls.policy = m_certificates.trust();
    }

    m_window = std::make_unique<TformMain>();
    m_dialogs = std::make_unique<QtDialogs>();
    m_components = std::make_unique<SupportComponents>(settings, *m_window, *m_dialogs);
    m_window->setHandlers(&m_components->controller());
    m_window->show();
    m_components->FormCreate();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Waiting for 0 first proves that a count has arrived from the server; the later 1 then shows
    // that the label follows a change. The tests start with one operator on duty.
    QTRY_COMPARE_WITH_TIMEOUT(text("labelOperators"), "0", ExchangeWaitMs);
    QVERIFY(api(QStringLiteral("operators"), {{QStringLiteral("count"), QStringLiteral("1")}}));
    QTRY_COMPARE_WITH_TIMEOUT(text("labelOperators"), "1", ExchangeWaitMs);
}

void DevServerCycleTest::cleanup()
{
    // The components go first because they were given the window and the dialogs. The server goes
    // last, so it is still there while the client side is torn down.
    m_components.reset();
    m_dialogs.reset();
    m_window.reset();
    QCOMPARE(m_server->stop(), 0);
}

// Gives an empty object unless the server lists exactly one request. With none, or with two after
// a double submission, the callers' comparisons see empty strings and fail.
QJsonObject DevServerCycleTest::onlyRequest()
{
    const QJsonArray all = requests();
    return all.size() == 1 ? all.first().toObject() : QJsonObject();
}

// Reads the token from the current state for each call and puts it before the caller's fields. Any
// status other than 200 counts as failure.
bool DevServerCycleTest::api(const QString& action, QList<QPair<QString, QString>> fields)
{
    fields.prepend({QStringLiteral("token"), state()[QStringLiteral("token")].toString()});
    return m_http.postForm(m_server->url(QStringLiteral("/api/") + action), fields).status == 200;
}

// Clicks the toggle and answers the real consent box with Yes, as a user would.
void DevServerCycleTest::switchOnWithConsent()
{
    // The click does not return while the modal box is open, so the answer has to come from a
    // timer that fires in the box's own event loop. The lambda may capture locals by reference
    // because the timer is destroyed with them. A failed check here leaves this helper but not the
    // calling test, which runs on although it is already marked as failed.
    QString consentText;
    QTimer answerer;
    connect(&answerer, &QTimer::timeout, this, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            consentText = box->text();
            answerer.stop();
            box->button(QMessageBox::Yes)->click();
        }
    });
    answerer.start(10);
    QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("btnSpustit")), Qt::LeftButton);
    // If no box opened, the text is still empty and this check fails.
    QVERIFY2(consentText.startsWith(QStringLiteral("V případě, že se rozhodnete pokračovat")),
             qPrintable(consentText));
    // Checked without waiting: by the time the click returns, the request must have been
    // submitted.
    QCOMPARE(m_window->supportFlag(), 1);
    QCOMPARE(text("labelStav"), MC::StatusWaiting);
}

// The server keeps "withdrawn" apart from "state": a refused request still reads "refused" but
// must be marked withdrawn too. Needs exactly one request on the server.
void DevServerCycleTest::verifyNothingLeftWaiting()
{
    const QJsonObject request = onlyRequest();
    QCOMPARE(request[QStringLiteral("withdrawn")].toBool(), true);
    QVERIFY2(request[QStringLiteral("state")].toString() != QStringLiteral("waiting"),
             qPrintable(request[QStringLiteral("state")].toString()));
}

void DevServerCycleTest::acceptedRequestConnectsAndEndsWithTheOperator_data()
{
    // init() starts the server before the test function runs, so it goes by the tag.
    QTest::addColumn<bool>("tls");
    QTest::newRow("http") << false;
    QTest::newRow("https") << true;
}

void DevServerCycleTest::acceptedRequestConnectsAndEndsWithTheOperator()
{
    QFETCH(bool, tls);
    // Guards the link between tag and column: if the "https" row were renamed, init() would start
    // a plain server and this comparison would fail.
    QCOMPARE(m_server->scheme(), tls ? QStringLiteral("https") : QStringLiteral("http"));
    switchOnWithConsent();
    const QString id = m_window->connectionId();
    QCOMPARE(onlyRequest()[QStringLiteral("id")].toString(), id);
    QCOMPARE(onlyRequest()[QStringLiteral("state")].toString(), "waiting");
    QCOMPARE(onlyRequest()[QStringLiteral("fields")].toObject()[QStringLiteral("jazyk")].toString(), "cz");

    QVERIFY(api(QStringLiteral("accept"), {{QStringLiteral("id"), id}}));
    QTRY_COMPARE_WITH_TIMEOUT(onlyRequest()[QStringLiteral("state")].toString(), "connected", ExchangeWaitMs);
    QCOMPARE(text("labelStav"), MC::StatusClientContacting);
    QCOMPARE(m_window->supportFlag(), 1);

    // The session's id goes through QVariant because QJsonValue::toString() gives an empty string
    // for a number.
    const QJsonObject session = state()[QStringLiteral("sessions")].toArray().first().toObject();
    QVERIFY(api(QStringLiteral("disconnect"),
                {{QStringLiteral("session"), session[QStringLiteral("id")].toVariant().toString()}}));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->supportFlag(), 0, ExchangeWaitMs);
    QCOMPARE(text("labelStav"), MC::StatusEnded);
    // Waited for separately, since the window may show the end before the server has recorded it.
    QTRY_COMPARE_WITH_TIMEOUT(onlyRequest()[QStringLiteral("state")].toString(), "finished", ExchangeWaitMs);
    verifyNothingLeftWaiting();
}

void DevServerCycleTest::refusedRequestSwitchesOff()
{
    switchOnWithConsent();
    QVERIFY(api(QStringLiteral("refuse"), {{QStringLiteral("id"), m_window->connectionId()}}));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->supportFlag(), 0, ExchangeWaitMs);
    QCOMPARE(text("labelStav"), MC::StatusEnded);
    // Needs no wait: the server had already accepted the refusal before the window could learn of
    // it.
    QCOMPARE(onlyRequest()[QStringLiteral("state")].toString(), "refused");
    verifyNothingLeftWaiting();
}

void DevServerCycleTest::userSwitchesOffWhileWaiting()
{
    switchOnWithConsent();
    // The same button switches off. Nothing answers a box here and nothing is waited for
    // afterwards, so the withdrawal must be complete when the click returns.
    QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("btnSpustit")), Qt::LeftButton);
    QCOMPARE(m_window->supportFlag(), 0);
    QCOMPARE(onlyRequest()[QStringLiteral("state")].toString(), "withdrawn");
    verifyNothingLeftWaiting();
}

QTEST_MAIN(DevServerCycleTest)
#include "tst_devservercycle.moc"
