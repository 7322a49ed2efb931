/*
 * Builds the main window, drives it through its setters and through simulated keys, clicks and
 * closes, and checks what its child widgets then show. Children are looked up by object name, so
 * those names are part of the contract under test. Each test makes its own TformMain and starts
 * from the initial state. FakeHandlers stands in for the logic behind the window, and PaintCounter
 * watches a single widget's repaints. Checks that depend on exact fonts or text widths are gated
 * by two predicates, and tests that need focus, painting or frame geometry first show the window
 * and wait for it.
 */
#include "control/MainWindowHandlers.h"
#include "LedLamp.h"
#include "SearchAnimation.h"
#include "TformMain.h"
#include "TformNapoveda.h"
#include "UiFonts.h"
#include "UnderWine.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>

namespace {

// Stands in for the logic the window calls back. The tests hand it over by pointer and declare it
// before the window, so it is destroyed after the window that points to it.
class FakeHandlers : public MainWindowHandlers
{
public:
    int clicks = 0;
    int closeQueries = 0;
    // The answer to each close request. A test sets it to false to have the window stay open.
    bool allowClose = true;

    void btnSpustitClick() override { ++clicks; }
    bool FormCloseQuery() override
    {
        // Counted before answering, so refused closes count too.
        ++closeQueries;
        return allowClose;
    }
};

// Counts paint events so a test can tell a repaint done at once from one merely scheduled.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False passes the event on to the watched widget. True would swallow the paint, and the
        // bar would not draw.
        return false;
    }
};

// Both designed faces can be had: as the system's own (Windows), or as the clones registered from the wine
// font folder (Linux).
bool designFacesPresent()
{
    // Without a font folder there are no clone files to look for, so the font database has to list
    // both families itself.
    if (uiFontFolder().isEmpty()) {
        const QStringList installed = QFontDatabase::families();
        return installed.contains(QStringLiteral("Tahoma")) &&
               installed.contains(QStringLiteral("MS Sans Serif"));
    }
    // The file name is appended without a separator, so uiFontFolder() has to end with one. Both
    // files are required, because the callers compare texts in either face.
    return QFile::exists(uiFontFolder() + QStringLiteral("tahoma.ttf")) &&
           QFile::exists(uiFontFolder() + QStringLiteral("ms_sans_serif.ttf"));
}

// The texts come out as wide as designed with Windows' own Tahoma, and with the clone as Linux draws it
// (lightly hinted). Wine draws its clone fully hinted, up to 11 px wider at 11 px: there the designed widths
// are not what it shows, and they stay unchecked.
bool designedWidthsExpected()
{
    return !runningUnderWine();
}

// Tries the text-bearing widget types in turn. A panel, the lamp or the progress bar matches none
// of them and yields a null string, which compares equal to the empty text in its data row. A
// label showing a pixmap has an empty text as well.
QString shownText(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (const auto* button = qobject_cast<const QPushButton*>(widget))
        return button->text();
    if (const auto* edit = qobject_cast<const QTextEdit*>(widget))
        return edit->toPlainText();
    return {};
}

} // namespace

// QTest runs the private slots in the order declared here and fills a test's table from the slot
// of the same name plus "_data". The class has no members, so nothing carries over from one slot
// to the next.
class TformMainTest : public QObject
{
    Q_OBJECT

private slots:
    void controls_data();
    void controls();
    void windowFrameFontsAndFocus();
    void labelFontsAndColours_data();
    void labelFontsAndColours();
    void longStatusGrowsToTheRightOnOneLine();
    void fixedBoxesHoldTheirText();
    void serverTextsShowAsTheyAre();
    void lampColours();
    void animationLoopsAndStopsOnFirstFrame();
    void progressPulseWrapsAndDrawsAtOnce();
    void logScrollsEachNewLineIntoView();
    void logKeepsOnlyTheNewestLines();
    void supportFlagIsTheButtonsTag();
    void enterAndAltZClickTheToggle();
    void closeAsksTheLogic();
    void linkOpensAFreshModalWindowEachTime();
    void placedByTheWorkAreaWhenFirstShown();
};

// One row per named control, with its geometry relative to its parent and not to the window. A
// control that gets moved, renamed or given another parent has to be changed here as well.
void TformMainTest::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QRect>("designed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fitsText"); // the label sizes itself to its text

    // Names and class names are plain ASCII. The text comes in as a QString, converted from UTF-8,
    // so that the Czech letters survive.
    auto row = [](const char* name, const char* parent, const char* kind, QRect designed, const QString& text,
                  bool fitsText) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(parent)
                            << QString::fromLatin1(kind) << designed << text << fitsText;
    };
    // The three panels stack without gaps: 81 + 87 = 168 and 168 + 88 = 256, the fixed window
    // height checked in windowFrameFontsAndFocus().
    row("panelTop", "formMain", "QFrame", {0, 0, 357, 81}, {}, false);
    row("panelMain", "formMain", "QFrame", {0, 81, 357, 87}, {}, false);
    row("panelBottom", "formMain", "QFrame", {0, 168, 357, 88}, {}, false);

    row("labelPopis", "panelTop", "QLabel", {108, 3, 220, 16}, "Vzdálená podpora systému Kormid", false);
    row("imageLogo", "panelTop", "QLabel", {2, 2, 100, 77}, {}, false);
    row("labelPodporaPopis", "panelTop", "QLabel", {111, 24, 238, 41},
        "Vzdálená podpora umožní pracovníkům technické podpory dočasný přístup k vaší pracovní ploše a "
        "souborovému systému.",
        false);
    row("labelViceInformaci", "panelTop", "ClickableLabel", {272, 64, 77, 13}, "...více informací", true);
    row("Animate", "panelTop", "SearchAnimation", {336, 4, 16, 16}, {}, false);

    row("labelStavL", "panelMain", "QLabel", {40, 8, 26, 13}, "Stav:", true);
    row("labelStav", "panelMain", "QLabel", {80, 8, 46, 13}, "Připraven", true);
    row("labelTrvaniL", "panelMain", "QLabel", {32, 24, 34, 13}, "Trvání:", true);
    row("labelTrvani", "panelMain", "QLabel", {80, 24, 44, 13}, "00:00:00", true);
    row("LED", "panelMain", "LedLamp", {8, 7, 17, 17}, {}, false);
    row("labelIDl", "panelMain", "QLabel", {14, 40, 52, 13}, "ID spojení:", true);
    row("labelIDSpojeni", "panelMain", "QLabel", {80, 40, 111, 13}, "nebylo dosud přiděleno", true);
    row("labelServer", "panelMain", "QLabel", {30, 56, 36, 13}, "Server:", true);
    row("labelRemoteServer", "panelMain", "QLabel", {80, 56, 43, 13}, "neznámý", true);
    row("labelOperators", "panelMain", "QLabel", {330, 24, 6, 13}, "?", true);
    // The caption ends at 216 + 112 = 328, two pixels before the count at 330. A wider caption
    // would run into the count, which keeps its place.
    row("labelPocetOps", "panelMain", "QLabel", {216, 24, 112, 13}, "Počet aktiv. operátorů:", true);
    row("btnSpustit", "panelMain", "QPushButton", {216, 52, 131, 25}, "&Zapnout podporu", false);

    row("memoLog", "panelBottom", "QTextEdit", {4, 4, 349, 62}, {}, false);
    // The status bar begins where the log ends (4 + 62 = 66). The progress bar lies within its
    // area, and both end at the same height: 66 + 18 = 68 + 16 = 84.
    row("StatusBar1", "panelBottom", "QStatusBar", {4, 66, 349, 18}, {}, false);
    row("pb", "panelBottom", "QProgressBar", {4, 68, 349, 16}, {}, false);
}

// A control with a fixed box must match the designed rectangle exactly. A label that fits its text
// must match in position, while its size is first checked against the metrics of the font in use
// and against the design only where the designed fonts can be expected.
void TformMainTest::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QString, kind);
    QFETCH(QRect, designed);
    QFETCH(QString, text);
    QFETCH(bool, fitsText);

    TformMain window;
    auto* control = window.findChild<QWidget*>(name);
    // A failed QVERIFY2 returns from the test, so the lines below can use the pointer.
    QVERIFY2(control, qPrintable(name));
    QCOMPARE(control->parentWidget()->objectName(), parent);
    // The meta-object names the most derived class that has Q_OBJECT. The match is therefore
    // exact: a ClickableLabel does not pass for a QLabel.
    QCOMPARE(QString::fromLatin1(control->metaObject()->className()), kind);
    QCOMPARE(shownText(control), text);
    if (!fitsText) {
        QCOMPARE(control->geometry(), designed);
        return;
    }
    QCOMPARE(control->pos(), designed.topLeft());
    const QFontMetrics metrics(control->font());
    // Never narrower than the text, which would clip it, and at most 2 px wider.
    QVERIFY2(control->width() >= metrics.horizontalAdvance(text) &&
                 control->width() <= metrics.horizontalAdvance(text) + 2,
             qPrintable(QStringLiteral("width %1 for a text of %2")
                            .arg(control->width())
                            .arg(metrics.horizontalAdvance(text))));
    QVERIFY(control->height() >= metrics.height());
    QCOMPARE(control->height(), uiLineHeight(control->font()));
    // With the metric-compatible clones the texts come out as large as they were designed.
    if (!designFacesPresent() || !designedWidthsExpected())
        return;
    QCOMPARE(control->height(), designed.height());
    // Allows 3 px either way for differences in rasterising: "Připraven", designed 46 px wide, may
    // come out between 43 and 49.
    QVERIFY2(qAbs(control->width() - designed.width()) <= 3,
             qPrintable(QStringLiteral("width %1, designed %2").arg(control->width()).arg(designed.width())));
}

void TformMainTest::windowFrameFontsAndFocus()
{
    TformMain window;
    QCOMPARE(window.objectName(), QStringLiteral("formMain"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Vzdálená podpora uživatelů systému Kormid"));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    QCOMPARE(window.minimumSize(), QSize(357, 256));
    QCOMPARE(window.maximumSize(), QSize(357, 256));
    const Qt::WindowFlags flags = window.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!window.windowIcon().isNull());
    // value(0) gives an invalid size for an icon without any sizes, so a missing image fails the
    // comparison instead of reading past the end of the list.
    QCOMPARE(window.windowIcon().availableSizes().value(0), QSize(32, 32));
    QCOMPARE(window.font().pixelSize(), 11);
    // QFontInfo tells which font was really resolved. The family requested in font() would look
    // right even if Qt had substituted another one.
    QCOMPARE(QFontInfo(window.font()).family(), uiFontFamily(UiFace::MsSansSerif));
    if (designFacesPresent()) {
        QCOMPARE(uiFontFamily(UiFace::Tahoma), QStringLiteral("Tahoma"));
        QCOMPARE(uiFontFamily(UiFace::MsSansSerif), QStringLiteral("MS Sans Serif"));
    }

    // The toggle is the one tab stop; the log may be clicked into but never tabbed to.
    const auto controls = window.findChildren<QWidget*>();
    for (const QWidget* control : controls) {
        // Strong focus contains the tab bit as well, so the policy is masked rather than compared.
        // A widget that takes focus by click alone, such as the log, does not count as a tab stop.
        const bool tabStop = (control->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
        // Compares both ways: the toggle has to be a tab stop, and no other descendant may be one,
        // including inner widgets such as the log's viewport.
        QVERIFY2(tabStop == (control->objectName() == QStringLiteral("btnSpustit")),
                 qPrintable(control->objectName()));
    }

    const auto* logo = window.findChild<QLabel*>(QStringLiteral("imageLogo"));
    QCOMPARE(logo->pixmap().size(), QSize(100, 77));
    QVERIFY(logo->pixmap().hasAlphaChannel());
    const auto* button = window.findChild<QPushButton*>(QStringLiteral("btnSpustit"));
    QCOMPARE(button->icon().availableSizes().value(0), QSize(16, 16));
    QVERIFY(button->isDefault());

    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // focusWidget() is null while no window of the application is active, hence the wait above.
    QCOMPARE(QApplication::focusWidget(), button);
    QCOMPARE(window.geometry().size(), QSize(357, 256));
}

// The face travels through the table as an int and is cast back to UiFace in the test. An invalid
// colour stands for whatever the window's palette says, so those rows hold under any system theme.
void TformMainTest::labelFontsAndColours_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("face");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QColor>("colour"); // invalid: the system's window text

    const int tahoma = int(UiFace::Tahoma);
    QTest::newRow("title") << "labelPopis" << tahoma << 13 << true << QColor();
    QTest::newRow("description") << "labelPodporaPopis" << tahoma << 11 << false << QColor();
    QTest::newRow("link") << "labelViceInformaci" << tahoma << 11 << false << QColor(0x00, 0x00, 0x80);
    QTest::newRow("status") << "labelStav" << tahoma << 11 << false << QColor();
    QTest::newRow("server caption") << "labelServer" << tahoma << 11 << false << QColor(0x80, 0x80, 0x80);
    QTest::newRow("server") << "labelRemoteServer" << tahoma << 11 << false << QColor(0x80, 0x80, 0x80);
    // The count differs from the other rows in its face: it has the window's own font where they
    // have Tahoma.
    QTest::newRow("count in the window font")
        << "labelOperators" << int(UiFace::MsSansSerif) << 11 << false << QColor();
    QTest::newRow("toggle") << "btnSpustit" << tahoma << 11 << false << QColor();
}

void TformMainTest::labelFontsAndColours()
{
    QFETCH(QString, name);
    QFETCH(int, face);
    QFETCH(int, pixelSize);
    QFETCH(bool, bold);
    QFETCH(QColor, colour);

    TformMain window;
    const auto* control = window.findChild<QWidget*>(name);
    QVERIFY(control);
    // Family and weight are read from the resolved font, the pixel size from the requested one,
    // since a substituted font may report a different size.
    const QFontInfo info(control->font());
    QCOMPARE(info.family(), uiFontFamily(UiFace(face)));
    QCOMPARE(control->font().pixelSize(), pixelSize);
    QCOMPARE(info.bold(), bold);
    const QColor expected = colour.isValid() ? colour : window.palette().color(QPalette::WindowText);
    QCOMPARE(control->palette().color(QPalette::WindowText), expected);
}

// The status label is resized to its text with its top left corner held in place, so only its
// right edge may move.
void TformMainTest::longStatusGrowsToTheRightOnOneLine()
{
    TformMain window;
    auto* status = window.findChild<QLabel*>(QStringLiteral("labelStav"));
    const QRect before = status->geometry();
    const QString waiting = QStringLiteral("Čekání na odpověď vzdáleného počítače...");
    window.setStatusText(waiting);
    QCOMPARE(status->text(), waiting);
    QCOMPARE(status->pos(), before.topLeft());
    // An unchanged height shows that the long text did not wrap.
    QCOMPARE(status->height(), before.height());
    QCOMPARE(status->height(), uiLineHeight(status->font()));
    QVERIFY(status->width() >= status->fontMetrics().horizontalAdvance(waiting));
    QVERIFY(status->width() > 2 * before.width());

    // And shrinks back when the text gets short again.
    window.setStatusText(QStringLiteral("Připraven"));
    // The whole rectangle must return, which relies on "Připraven" being the initial text, as the
    // controls() table requires.
    QCOMPARE(status->geometry(), before);

    // A long count is cut off at the panel's edge rather than moving or wrapping.
    auto* count = window.findChild<QLabel*>(QStringLiteral("labelOperators"));
    window.setOperatorCount(QStringLiteral("123456789"));
    QCOMPARE(count->pos(), QPoint(330, 24));
    QCOMPARE(count->height(), uiLineHeight(count->font()));
    // From x = 330 just 27 px of the 357 px panel are left. The label has to reach past the
    // panel's edge, where the parent clips its child.
    QVERIFY(count->geometry().right() > count->parentWidget()->rect().right());
}

// Boxes of fixed size do not follow their text, so this test measures the text with the label's
// own font and compares it with the box.
void TformMainTest::fixedBoxesHoldTheirText()
{
    TformMain window;
    const auto* description = window.findChild<QLabel*>(QStringLiteral("labelPodporaPopis"));
    QVERIFY(description->wordWrap());
    const QFontMetrics metrics(description->font());
    // The height of 1000 is room to spare, so the width of 238 alone decides where the lines break
    // and the result is the height the text needs.
    const QRect wrapped = metrics.boundingRect(QRect(0, 0, 238, 1000), Qt::TextWordWrap, description->text());
    // Makes sure the text really wraps, otherwise the height check below would prove little. At 13
    // px a line, three lines take 39 of the 41 px.
    QVERIFY2(wrapped.height() >= 2 * metrics.lineSpacing(), "the description wraps onto several lines");
    QVERIFY2(wrapped.height() <= 41, qPrintable(QStringLiteral("wrapped height %1").arg(wrapped.height())));
    QVERIFY(wrapped.width() <= 238);

    const auto* title = window.findChild<QLabel*>(QStringLiteral("labelPopis"));
    QVERIFY(!title->wordWrap());
    QVERIFY(title->alignment().testFlag(Qt::AlignHCenter));
    const int titleWidth = QFontMetrics(title->font()).horizontalAdvance(title->text());
    // The title does not wrap, so a text wider than its 220 px box would be cut. The clone's wider
    // drawing under Wine is exempt.
    if (designedWidthsExpected())
        QVERIFY2(titleWidth <= 220, qPrintable(QStringLiteral("title %1 px").arg(titleWidth)));
    QVERIFY(QFontMetrics(title->font()).height() <= 16);
}

void TformMainTest::serverTextsShowAsTheyAre()
{
    // An ID or a count the server sends is shown character for character, never as markup.
    TformMain window;
    // QLabel's automatic format detection would take this string for rich text.
    const QString markup = QStringLiteral("<b>3</b><img src=x>");
    window.setConnectionId(markup);
    window.setOperatorCount(markup);
    for (const char* name : {"labelIDSpojeni", "labelOperators"}) {
        auto* label = window.findChild<QLabel*>(QLatin1String(name));
        // Measures instead of comparing text(), which returns the source string either way. Drawn
        // as markup, the label would show little more than a bold 3 and ask for far less width
        // than the raw characters.
        QVERIFY2(label->sizeHint().width() >= label->fontMetrics().horizontalAdvance(markup), name);
    }
    QCOMPARE(window.connectionId(), markup);
}

void TformMainTest::lampColours()
{
    TformMain window;
    auto* lamp = window.findChild<LedLamp*>(QStringLiteral("LED"));
    QVERIFY(lamp);
    // Samples half way across and three quarters down: in the 17 x 17 lamp that is pixel (8, 12).
    // grab() renders the widget into a pixmap, so the window need not be shown.
    auto centre = [lamp] {
        return lamp->grab().toImage().pixelColor(lamp->width() / 2, lamp->height() * 3 / 4);
    };
    QCOMPARE(centre(), QColor(0xff, 0x00, 0x00));
    window.setLamp(true);
    QVERIFY(lamp->isOn());
    QCOMPARE(centre(), QColor(0x00, 0xff, 0x00));
    window.setLamp(false);
    QCOMPARE(centre(), QColor(0xff, 0x00, 0x00));
    // Round: the corners are not lamp.
    QCOMPARE(lamp->grab().toImage().pixelColor(0, 0).alpha(), 0);
}

// Frames are numbered from 1, and frame 1 is also the resting picture. The test compares the drawn
// image as well as the number, so a counter that advances without a repaint would not pass.
void TformMainTest::animationLoopsAndStopsOnFirstFrame()
{
    TformMain window;
    auto* animation = window.findChild<SearchAnimation*>(QStringLiteral("Animate"));
    QVERIFY(animation);
    QVERIFY(!animation->isPlaying());
    QCOMPARE(animation->currentFrame(), 1);
    const QImage still = animation->grab().toImage();

    // Stopping an animation that is not playing must do no harm and leave it on frame 1.
    window.stopAnimation();
    QCOMPARE(animation->currentFrame(), 1);

    window.startAnimation();
    // QTRY_COMPARE runs the event loop while it polls, which is what lets the animation advance.
    QTRY_COMPARE(animation->currentFrame(), 3);
    QVERIFY(animation->grab().toImage() != still);
    window.startAnimation(); // already playing: carries on from where it is
    // Compared at once with no event loop in between, so a restart from frame 1 would be seen
    // here.
    QCOMPARE(animation->currentFrame(), 3);
    QTRY_COMPARE(animation->currentFrame(), SearchAnimation::frameCount);
    QTRY_COMPARE(animation->currentFrame(), 1); // loops
    // Getting to frame 2 again shows that the animation went round instead of halting at 1. It
    // also makes the stop below happen away from the first frame, so that the return to it is
    // really tested.
    QTRY_COMPARE(animation->currentFrame(), 2);

    window.stopAnimation();
    QVERIFY(!animation->isPlaying());
    QCOMPARE(animation->currentFrame(), 1);
    QCOMPARE(animation->grab().toImage(), still);
}

// The bar runs from 0 to 1500 in steps of 10, so 150 steps fill it and the next one starts over at
// 0.
void TformMainTest::progressPulseWrapsAndDrawsAtOnce()
{
    TformMain window;
    window.show();
    // A hidden widget gets no paint events, so the window has to be on screen before any are
    // counted.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* bar = window.findChild<QProgressBar*>(QStringLiteral("pb"));
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 1500);
    QCOMPARE(bar->value(), 0);
    QVERIFY(!bar->isTextVisible());

    PaintCounter counter;
    bar->installEventFilter(&counter);
    for (int step = 1; step <= 150; ++step) {
        // The count is compared per step, because paints from earlier steps must not hide a step
        // that drew nothing.
        const int paintsBefore = counter.paints;
        window.stepProgress();
        // No event loop runs in between, as in the pulse that sleeps between steps.
        QVERIFY2(counter.paints > paintsBefore, "the bar draws each step at once");
        QCOMPARE(bar->value(), 10 * step);
    }
    QCOMPARE(bar->value(), 1500);
    // One step past the full bar wraps to 0 and is not held at 1500.
    window.stepProgress();
    QCOMPARE(bar->value(), 0);

    window.setProgress(700);
    QCOMPARE(bar->value(), 700);
    window.setProgress(0);
    QCOMPARE(bar->value(), 0);
}

void TformMainTest::logScrollsEachNewLineIntoView()
{
    TformMain window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* log = window.findChild<QTextEdit*>(QStringLiteral("memoLog"));
    QVERIFY(log->isReadOnly());
    QCOMPARE(log->frameShape(), QFrame::NoFrame);
    // The bar is hidden, yet its value and maximum are still kept up to date, and the checks below
    // read the scroll position from them.
    QCOMPARE(log->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(log->lineWrapMode(), QTextEdit::WidgetWidth);
    QCOMPARE(log->palette().color(QPalette::Text), QColor(0x80, 0x80, 0x80));

    QStringList lines;
    for (int i = 1; i <= 12; ++i) {
        // The seconds are padded to two digits (01 to 12) and the line number is not, so no two
        // lines are alike.
        lines << QStringLiteral("16.12.2026 10:00:%1 - řádek %2").arg(i, 2, 10, QLatin1Char('0')).arg(i);
        window.appendLogLine(lines.last());
        QScrollBar* scroll = log->verticalScrollBar();
        QCOMPARE(scroll->value(), scroll->maximum());
        // cursorRect() is in viewport coordinates and can be compared with the viewport's
        // rectangle directly. Containment means that the newest line is fully visible, not cut at
        // the lower edge.
        const QRect newest = log->cursorRect(QTextCursor(log->document()->lastBlock()));
        QVERIFY2(log->viewport()->rect().contains(newest), qPrintable(lines.last()));
    }
    // Each line is one text block, and toPlainText() joins blocks with a newline. A leading or
    // trailing empty block would show up here.
    QCOMPARE(log->toPlainText(), lines.join(QLatin1Char('\n')));
    QVERIFY2(log->verticalScrollBar()->maximum() > 0, "more lines than fit, so the oldest left the view");
    const int lineHeight = uiLineHeight(log->font());
    const QAbstractTextDocumentLayout* layout = log->document()->documentLayout();
    const QTextBlock last = log->document()->lastBlock();
    // The distance between the tops of two neighbouring blocks covers any paragraph margin too, so
    // equality means the lines follow one another without extra space.
    QCOMPARE(qRound(layout->blockBoundingRect(last).top() - layout->blockBoundingRect(last.previous()).top()),
             lineHeight);
    // With a box of 62 px and lines of 13 px this is about 4.8: four whole lines and part of a
    // fifth.
    const double visibleLines = double(log->viewport()->height()) / lineHeight;
    QVERIFY2(visibleLines > 4 && visibleLines < 5, qPrintable(QString::number(visibleLines)));

    // A line wider than the box wraps instead of scrolling sideways.
    const QString longLine = QStringLiteral("dlouhý řádek ").repeated(10);
    window.appendLogLine(longLine);
    // lineCount() counts the rows a single block is laid out in, so more than one means it
    // wrapped.
    QVERIFY(log->document()->lastBlock().layout()->lineCount() > 1);
}

void TformMainTest::logKeepsOnlyTheNewestLines()
{
    TformMain window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* log = window.findChild<QTextEdit*>(QStringLiteral("memoLog"));
    const int extra = 25;
    const int total = TformMain::maxLogLines + extra;
    for (int i = 1; i <= total; ++i)
        window.appendLogLine(QStringLiteral("16.12.2026 10:00:00 - řádek %1").arg(i));

    // The limit counts blocks, that is appended lines, and not the rows a wrapped line takes up.
    QCOMPARE(log->document()->blockCount(), TformMain::maxLogLines);
    QCOMPARE(log->document()->firstBlock().text(),
             QStringLiteral("16.12.2026 10:00:00 - řádek %1").arg(extra + 1));
    QCOMPARE(log->document()->lastBlock().text(),
             QStringLiteral("16.12.2026 10:00:00 - řádek %1").arg(total));
    // The line that is now first keeps the fixed line height of every other line.
    QCOMPARE(log->document()->firstBlock().blockFormat().lineHeight(), double(uiLineHeight(log->font())));
    QCOMPARE(log->document()->firstBlock().blockFormat().lineHeightType(),
             int(QTextBlockFormat::FixedHeight));
    // Still scrolled to the newest line.
    QScrollBar* scroll = log->verticalScrollBar();
    QCOMPARE(scroll->value(), scroll->maximum());
    QVERIFY(log->viewport()->rect().contains(log->cursorRect(QTextCursor(log->document()->lastBlock()))));
    // A read-only log offers nothing to undo, so no insertion is held for it.
    QVERIFY(!log->document()->isUndoAvailable());
}

// The flag lives in the button's dynamic "tag" property, so the window's getter and the property
// have to agree after a change. An unset property also reads as 0.
void TformMainTest::supportFlagIsTheButtonsTag()
{
    TformMain window;
    const auto* button = window.findChild<QPushButton*>(QStringLiteral("btnSpustit"));
    QCOMPARE(window.supportFlag(), 0);
    window.setSupportFlag(1);
    QCOMPARE(window.supportFlag(), 1);
    QCOMPARE(button->property("tag").toInt(), 1);
    // An ampersand marks a mnemonic in a button caption. In the connection ID it must come back as
    // it went in, neither dropped nor doubled.
    window.setConnectionId(QStringLiteral("A&B 42"));
    QCOMPARE(window.connectionId(), QStringLiteral("A&B 42"));
}

// The click counter runs through the whole test, so each expected value builds on the steps before
// it. Adding or moving a key press shifts the later numbers.
void TformMainTest::enterAndAltZClickTheToggle()
{
    FakeHandlers handlers;
    TformMain window;
    window.setHandlers(&handlers);
    window.show();
    // Focus and the Alt+Z shortcut work in an active window, so being exposed is not enough here.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto* button = window.findChild<QPushButton*>(QStringLiteral("btnSpustit"));
    auto* log = window.findChild<QTextEdit*>(QStringLiteral("memoLog"));

    QTest::keyClick(button, Qt::Key_Return);
    QCOMPARE(handlers.clicks, 1);
    // The keypad's Enter is a key code of its own and is checked separately from Return.
    QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(handlers.clicks, 2);

    // The log is a multi-line box: Enter there belongs to it, so a user who clicked into it to copy
    // a line cannot switch support by accident. Other keys do nothing either.
    log->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), log);
    QTest::keyClick(log, Qt::Key_Return);
    QTest::keyClick(log, Qt::Key_Enter, Qt::KeypadModifier);
    // Z without Alt is not the mnemonic, and Space presses a button only while that button has the
    // focus.
    QTest::keyClick(log, Qt::Key_Z);
    QTest::keyClick(log, Qt::Key_Space);
    QCOMPARE(handlers.clicks, 2);

    // A mnemonic presses the button and releases it a moment later, as a click by hand would.
    QTest::keyClick(&window, Qt::Key_Z, Qt::AltModifier);
    // The click is counted on release, which a timer triggers, so the check has to wait for it.
    QTRY_COMPARE(handlers.clicks, 3);

    window.setButtonCaption(QStringLiteral("Vypnout podporu"));
    QCOMPARE(button->text(), QStringLiteral("Vypnout podporu"));
    QTest::keyClick(&window, Qt::Key_Z, Qt::AltModifier);
    // An accepted mnemonic would hold the button down right after the key press, so this can be
    // checked without waiting.
    QVERIFY2(!button->isDown(), "no accelerator once the caption has none");
    // This caption begins with Z but has no ampersand: the marker makes the accelerator, not the
    // letter.
    window.setButtonCaption(QStringLiteral("Zapnout podporu"));
    QTest::keyClick(&window, Qt::Key_Z, Qt::AltModifier);
    QVERIFY(!button->isDown());

    // Had either Alt+Z started a click, it would land before this one.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(handlers.clicks, 4);
    QTest::keyClick(button, Qt::Key_Return);
    QCOMPARE(handlers.clicks, 5);
}

void TformMainTest::closeAsksTheLogic()
{
    FakeHandlers handlers;
    handlers.allowClose = false;
    TformMain window;
    window.setHandlers(&handlers);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // close() returns false when the window ignores the close event, here because the handler
    // refused.
    QVERIFY(!window.close());
    QCOMPARE(handlers.closeQueries, 1);
    QVERIFY(window.isVisible());

    handlers.allowClose = true;
    QVERIFY(window.close());
    // The second attempt asks again, so an earlier refusal is not remembered.
    QCOMPARE(handlers.closeQueries, 2);
    QVERIFY(!window.isVisible());

    // With no handlers set there is nobody to ask, and the window has to close by itself.
    TformMain withoutLogic;
    withoutLogic.show();
    QVERIFY(QTest::qWaitForWindowExposed(&withoutLogic));
    QVERIFY(withoutLogic.close());
}

// A click on the link returns only after the information window has closed, so nothing written
// after the click can act while it is open. A timer does that work from inside the nested event
// loop: it notes the window, changes the main one and closes the dialog.
void TformMainTest::linkOpensAFreshModalWindowEachTime()
{
    TformMain window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* link = window.findChild<QLabel*>(QStringLiteral("labelViceInformaci"));
    QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(!link->font().underline());

    // A QPointer turns null once its object is deleted, which lets the test see that the window
    // was freed and not just hidden.
    QList<QPointer<TformNapoveda>> shown;
    QList<QPoint> positions;
    bool markedByAnEarlierShowing = false;
    QTimer watcher;
    // Declared after the variables its callback captures by reference, so the timer is destroyed
    // before they are.
    watcher.setInterval(10);
    connect(&watcher, &QTimer::timeout, &window, [&] {
        auto* information = qobject_cast<TformNapoveda*>(QApplication::activeModalWidget());
        // The timer also fires before the window is up, and those ticks do nothing.
        if (!information || !information->isVisible())
            return;
        // The mark is stored on the window itself. A second showing that finds it there would be
        // the same object used again.
        markedByAnEarlierShowing = markedByAnEarlierShowing || information->property("shown before").toBool();
        information->setProperty("shown before", true);
        QVERIFY(information->parentWidget() == &window);
        QVERIFY(information->isModal());
        // The logic keeps changing the window underneath.
        window.setDurationText(QStringLiteral("00:00:07"));
        shown << information;
        // The position has to be read before close(), while the window is still on screen.
        positions << information->frameGeometry().topLeft();
        information->close();
    });
    // Has to run before the click, because the click blocks until the callback closes the window.
    watcher.start();

    QTest::mouseClick(link, Qt::LeftButton);
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown[0].isNull(), "freed when its showing ends");
    QTest::mouseClick(link, Qt::LeftButton);
    QCOMPARE(shown.size(), 2);
    QVERIFY(shown[1].isNull());
    QVERIFY2(!markedByAnEarlierShowing, "the second showing is a fresh window");
    // Each fresh window works out its own place, and with nothing else changed the result must be
    // the same.
    QCOMPARE(positions[1], positions[0]);
    QCOMPARE(window.findChildren<TformNapoveda*>().size(), 0);
    // The text set by the callback arrived, so the main window takes updates while the modal one
    // is open.
    QCOMPARE(window.findChild<QLabel*>(QStringLiteral("labelTrvani"))->text(), QStringLiteral("00:00:07"));
}

void TformMainTest::placedByTheWorkAreaWhenFirstShown()
{
    TformMain window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = window.frameGeometry();
    // The window goes to the lower right corner. The position comes from sizes alone, without the
    // work area's own offset, and uses the frame with its title bar and borders. For a work area
    // of 1920 x 1040 and a frame of 363 x 285 the corner is (1557, 755).
    QCOMPARE(frame.topLeft(), QPoint(work.width() - frame.width(), work.height() - frame.height()));
}

// QTEST_MAIN creates the QApplication that widgets need before it runs the tests. The .moc file is
// included because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TformMainTest)
#include "tst_tformmain.moc"
