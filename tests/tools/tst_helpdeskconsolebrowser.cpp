/*
 * Puts markup, quotes and Czech letters into help requests and checks in a real Chromium that the
 * operator console shows them as plain text. The test posts two requests, dumps the rendered page,
 * reads the forms back out of that dump and submits them over HTTP as the browser would. It then
 * asks for each request's answer as the client does and dumps the page again to see both in the
 * history. The steps build on each other: the form fields come from the first dump, and the second
 * dump shows the result of submitting them.
 */
#include "DevServerProcess.h"
#include "HttpTestClient.h"

#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString chromium = QStringLiteral("/usr/bin/chromium");

// A form as read from the page: the target and its name and value pairs in document order. A form
// that was not found has an empty action, which the test uses as its check.
struct HtmlForm
{
    QString action;
    QList<QPair<QString, QString>> fields;

    QString value(const QString& name) const
    {
        for (const auto& field : fields) {
            if (field.first == name)
                return field.second;
        }
        return {};
    }
};

// The ampersand has to come last. Text that was written as "&lt;" on purpose is stored as
// "&amp;lt;"; replacing "&amp;" first would turn it into "&lt;" and the next step into "<".
QString unescapeAttribute(QString text)
{
    return text.replace(QStringLiteral("&quot;"), QStringLiteral("\""))
        .replace(QStringLiteral("&#39;"), QStringLiteral("'"))
        .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
}

QString attribute(const QString& tag, const QString& name)
{
    // The leading whitespace keeps a longer name from matching: "value" is not found inside
    // "data-value". Values must be in double quotes, which is how a browser serialises attributes.
    const auto match = QRegularExpression(QStringLiteral("\\s%1=\"([^\"]*)\"").arg(name)).match(tag);
    return match.hasMatch() ? unescapeAttribute(match.captured(1)) : QString();
}

// The forms of the rendered page, each with its action and the values it would submit (inputs only;
// the console's answer forms have no named buttons).
QList<HtmlForm> formsOf(const QString& dom)
{
    QList<HtmlForm> forms;
    // The lazy match ends at the nearest closing tag, so two forms in a row stay two matches, and
    // the option lets a form span several lines.
    const QRegularExpression formPattern(QStringLiteral("<form([^>]*)>(.*?)</form>"),
                                         QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpression inputPattern(QStringLiteral("<input[^>]*>"));
    for (const auto& formMatch : formPattern.globalMatch(dom)) {
        HtmlForm form;
        form.action = attribute(formMatch.captured(1), QStringLiteral("action"));
        for (const auto& input : inputPattern.globalMatch(formMatch.captured(2))) {
            form.fields.append({attribute(input.captured(0), QStringLiteral("name")),
                                attribute(input.captured(0), QStringLiteral("value"))});
        }
        forms.append(form);
    }
    return forms;
}

// The page has accept and refuse forms for different requests, so both the action and the id field
// are needed to pick one.
HtmlForm formFor(const QList<HtmlForm>& forms, const QString& action, const QString& id)
{
    for (const auto& form : forms) {
        if (form.action == action && form.value(QStringLiteral("id")) == id)
            return form;
    }
    return {};
}

// Builds the body in the encoding the add script expects: the value is turned into windows-1250
// bytes first and those are escaped, so "ř" becomes "%F8" and not the two escapes of its UTF-8
// form. Field names are plain ASCII and go in as they are.
QByteArray windows1250Form(const QList<QPair<QString, QString>>& fields)
{
    QByteArray body;
    QStringEncoder encoder("windows-1250");
    for (const auto& field : fields) {
        if (!body.isEmpty())
            body += '&';
        body += field.first.toLatin1() + '=' + QByteArray(encoder.encode(field.second)).toPercentEncoding();
    }
    return body;
}

} // namespace

class HelpdeskConsoleBrowserTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void hostileFieldsShowAsTextAndFormsAnswer();

private:
    QString dumpDom(const QUrl& url);

    // A throwaway browser profile, so that the run neither reads nor changes the user's own. Both
    // page dumps use it, and it is deleted with the test object.
    QTemporaryDir m_profile;
};

void HelpdeskConsoleBrowserTest::initTestCase()
{
    // Skipping here, before the first test function, skips the whole test program's work rather
    // than failing it.
    if (!QFile::exists(chromium))
        QSKIP("chromium is not installed (scripts/deps installs it)");
    QVERIFY(m_profile.isValid());
}

// Loads the page in a headless browser and returns the DOM as the browser serialises it after
// parsing, not the bytes the server sent. That is what makes the test meaningful: markup taken for
// elements would show up as tags. A browser that does not finish in 90 seconds gives an empty
// string, which fails the caller's next check.
QString HelpdeskConsoleBrowserTest::dumpDom(const QUrl& url)
{
    QProcess browser;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The sanitizer settings of the test run are meant for our programs, not for the browser.
    environment.remove(QStringLiteral("ASAN_OPTIONS"));
    environment.remove(QStringLiteral("LSAN_OPTIONS"));
    environment.remove(QStringLiteral("UBSAN_OPTIONS"));
    browser.setProcessEnvironment(environment);
    browser.start(chromium,
                  {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
                   QStringLiteral("--disable-gpu"), QStringLiteral("--disable-quic"),
                   QStringLiteral("--no-first-run"), QStringLiteral("--disable-background-networking"),
                   QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
                   QStringLiteral("--disable-dev-shm-usage"),
                   QStringLiteral("--user-data-dir=") + m_profile.path(), QStringLiteral("--dump-dom"),
                   url.toString()});
    if (!browser.waitForFinished(90000)) {
        browser.kill();
        browser.waitForFinished(5000);
        return {};
    }
    return QString::fromUtf8(browser.readAllStandardOutput());
}

void HelpdeskConsoleBrowserTest::hostileFieldsShowAsTextAndFormsAnswer()
{
    DevServerProcess server;
    QVERIFY2(server.start(), qPrintable(server.errorOutput()));
    HttpTestClient http;

    const QString script = QStringLiteral("<script>alert(1)</script>");
    // The leading quote and bracket would end a quoted attribute and its tag, so this value tests
    // attribute positions as well as text.
    const QString breakout = QStringLiteral("\"><img src=x onerror=alert(1)>");
    const QString quotes = QStringLiteral("O'Neil & \"Syn\" <b>");
    const QString czech = QStringLiteral("Příliš žluťoučký kůň");
    const QByteArray hostile = windows1250Form({{"ip", "10.0.0.9"},
                                                {"jmeno", script},
                                                {"firma", breakout},
                                                {"jazyk", "cz"},
                                                {"verze", "5"},
                                                {"organizace", quotes},
                                                {"licence", "L"},
                                                {"system", czech},
                                                {"poznamka", ""}});
    const QUrl add = server.script(QStringLiteral("request_add.php"));
    // The body of a successful add is the new request's ID. The same fields are posted twice to
    // get two requests, one to accept and one to refuse.
    const QString accepted = QString::fromLatin1(http.post(add, hostile).body);
    const QString refused = QString::fromLatin1(http.post(add, hostile).body);
    QVERIFY(!accepted.isEmpty() && !refused.isEmpty());

    const QString dom = dumpDom(server.url(QStringLiteral("/")));
    QVERIFY2(dom.contains(u"Waiting requests (2)"), qPrintable(dom.left(2000)));
    // Shown as text: the serialised DOM escapes "<" in text, and nothing was parsed into elements.
    QVERIFY(dom.contains(QStringLiteral("&lt;script&gt;alert(1)&lt;/script&gt;")));
    // Serialised text escapes angle brackets and ampersands but leaves quotes alone, hence the
    // bare quote at the start of the expected string.
    QVERIFY(dom.contains(QStringLiteral("\"&gt;&lt;img src=x onerror=alert(1)&gt;")));
    QVERIFY(dom.contains(QStringLiteral("O'Neil &amp; \"Syn\" &lt;b&gt;")));
    QVERIFY(dom.contains(czech));
    // The searches cover the whole page, so they also require that the console itself uses no
    // image, script or bold element while these requests are shown.
    QVERIFY(!dom.contains(QStringLiteral("<img"), Qt::CaseInsensitive));
    QVERIFY(!dom.contains(QStringLiteral("<script"), Qt::CaseInsensitive));
    QVERIFY(!dom.contains(QStringLiteral("<b>"), Qt::CaseInsensitive));
    QCOMPARE(dom.count(QStringLiteral("<tr class=\"request\">")), 2);

    // Answer through the forms exactly as the browser rendered them.
    const QList<HtmlForm> forms = formsOf(dom);
    const HtmlForm accept = formFor(forms, QStringLiteral("/accept"), accepted);
    const HtmlForm refuse = formFor(forms, QStringLiteral("/refuse"), refused);
    QVERIFY(!accept.action.isEmpty() && !refuse.action.isEmpty());
    // The accept form arrives prefilled with the viewer address the server printed at start, and
    // the test submits it unchanged.
    QCOMPARE(accept.value(QStringLiteral("parameters")), server.viewerLine());
    // The console answers a form post with a redirect. The client does not follow it, so 303 is
    // visible here.
    QCOMPARE(http.postForm(server.url(accept.action), accept.fields).status, 303);
    QCOMPARE(http.postForm(server.url(refuse.action), refuse.fields).status, 303);

    const auto confirm = [&](const QString& id) {
        QUrl url = server.script(QStringLiteral("request_confirm.php"));
        url.setQuery(QStringLiteral("id=") + id);
        return http.get(url).body;
    };
    const QByteArray answer = confirm(accepted);
    const QByteArray expected = "<begin><parametry>ok;" + server.viewerLine().toLatin1() + '/';
    // After the slash comes a token that cannot be predicted, so its length is checked instead: 22
    // characters for the token and 12 for the closing "</parametry>".
    QVERIFY2(answer.startsWith(expected) && answer.size() == expected.size() + 22 + 12, answer.constData());
    QCOMPARE(confirm(refused), QByteArray("<begin><parametry>disconnected</parametry>"));

    const QString after = dumpDom(server.url(QStringLiteral("/")));
    // Answering moves both requests out of the waiting list and into the history, where their
    // fields must still appear as text.
    QVERIFY2(after.contains(u"Waiting requests (0)"), qPrintable(after.left(2000)));
    QCOMPARE(after.count(QStringLiteral("<tr class=\"history state-accepted\">")), 1);
    QCOMPARE(after.count(QStringLiteral("<tr class=\"history state-refused\">")), 1);
    QVERIFY(!after.contains(QStringLiteral("<img"), Qt::CaseInsensitive));
    QVERIFY(after.contains(czech));
    QCOMPARE(server.stop(), 0);
}

// No display is needed, because the browser runs as a separate headless process.
QTEST_GUILESS_MAIN(HelpdeskConsoleBrowserTest)
#include "tst_helpdeskconsolebrowser.moc"
