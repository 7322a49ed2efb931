/*
 * Checks what a screen reader learns from the main and the information window: roles, names,
 * descriptions, caption relations and the events raised when something changes. One table of
 * expected controls is read in both directions, from row to widget and from widget to row. For the
 * events, a handler installed once for the whole run writes into a shared list, which has to be
 * emptied before the step whose events are compared. The tests that open the modal information
 * window need a watcher running beforehand, since it is the watcher that closes the window again.
 */
#include "TformMain.h"
#include "TformNapoveda.h"

#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <QtGui/private/qguiapplication_p.h>

#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

// What one widget's accessible interface must answer in a freshly built window. The window belongs
// to the key as well as the name, because labelPodporaPopis exists in both windows with different
// texts.
struct ControlRow
{
    const char* window;
    const char* name;
    QAccessible::Role role;
    QString accessibleName;
    QString description;
    const char* labelledBy; // the caption whose buddy the control is, or nullptr
};

// Every control of both windows as a screen reader meets it.
const std::vector<ControlRow>& controlTable()
{
    // Built at the first call and shared by the tests that read it. A new control needs a row
    // here, or tableCoversEveryControl() fails.
    static const std::vector<ControlRow> rows = {
        {"formMain",
         "formMain",
         QAccessible::Window,
         "Vzdálená podpora uživatelů systému Kormid",
         {},
         nullptr},
        {"formMain", "panelTop", QAccessible::Grouping, "O vzdálené podpoře", {}, nullptr},
        {"formMain", "labelPopis", QAccessible::StaticText, "Vzdálená podpora systému Kormid", {}, nullptr},
        {"formMain", "imageLogo", QAccessible::Graphic, "Logo systému Kormid",
         "Obrázek s logem systému Kormid", nullptr},
        {"formMain",
         "labelPodporaPopis",
         QAccessible::StaticText,
         "Vzdálená podpora umožní pracovníkům technické podpory dočasný přístup k vaší pracovní ploše a "
         "souborovému systému.",
         {},
         nullptr},
        {"formMain", "labelViceInformaci", QAccessible::Link, "...více informací",
         "Otevře okno s informacemi o vzdálené podpoře, také klávesou F1", nullptr},
        {"formMain", "Animate", QAccessible::Animation, "Animace hledání",
         "Lupa krouží nad obrazovkou, dokud je vzdálená podpora zapnutá", nullptr},
        {"formMain", "panelMain", QAccessible::Grouping, "Stav podpory", {}, nullptr},
        {"formMain", "labelStavL", QAccessible::StaticText, "Stav:", {}, nullptr},
        {"formMain", "labelStav", QAccessible::StaticText, "Připraven", {}, "labelStavL"},
        {"formMain", "labelTrvaniL", QAccessible::StaticText, "Trvání:", {}, nullptr},
        {"formMain", "labelTrvani", QAccessible::StaticText, "00:00:00", {}, "labelTrvaniL"},
        {"formMain", "LED", QAccessible::StaticText, "Kontrolka spojení: nečinné",
         "Červená kontrolka: se serverem podpory se právě nekomunikuje", nullptr},
        {"formMain", "labelIDl", QAccessible::StaticText, "ID spojení:", {}, nullptr},
        {"formMain", "labelIDSpojeni", QAccessible::StaticText, "nebylo dosud přiděleno", {}, "labelIDl"},
        {"formMain", "labelServer", QAccessible::StaticText, "Server:", {}, nullptr},
        {"formMain", "labelRemoteServer", QAccessible::StaticText, "neznámý", {}, "labelServer"},
        {"formMain", "labelOperators", QAccessible::StaticText, "?", {}, "labelPocetOps"},
        {"formMain", "labelPocetOps", QAccessible::StaticText, "Počet aktiv. operátorů:", {}, nullptr},
        {"formMain", "btnSpustit", QAccessible::PushButton, "Zapnout podporu", {}, nullptr},
        {"formMain", "panelBottom", QAccessible::Grouping, "Průběh", {}, nullptr},
        {"formMain", "memoLog", QAccessible::EditableText, "Záznam událostí",
         "Časově označené zprávy o průběhu podpory", nullptr},
        {"formMain", "StatusBar1", QAccessible::StatusBar, "Stav: Připraven",
         "ID spojení: nebylo dosud přiděleno, počet aktivních operátorů: ?", nullptr},
        {"formMain", "pb", QAccessible::ProgressBar, "Průběh připojování", {}, nullptr},

        {"formNapoveda",
         "formNapoveda",
         QAccessible::Dialog,
         "Vzdálená podpora uživatelů systému Kormid",
         {},
         nullptr},
        {"formNapoveda",
         "labelPodporaPopis",
         QAccessible::StaticText,
         "Vzdálená podpora uživatelů systému Kormid, umožňuje pracovníkům technické podpory dočasný přístup "
         "k pracovní ploše a souborovému systému klientova počítače za účelem pomoci při řešení problémů.",
         {},
         nullptr},
        {"formNapoveda",
         "labelPodporaPopis2",
         QAccessible::StaticText,
         "Každý takový přístup musí být vždy iniciován ze strany klienta. Nehrozí zde tedy riziko, že by "
         "kdokoliv mohl do počítače přistupovat bez klientova vědomí a přičinění. Komunikační nástroj je "
         "aktivní vždy pouze v požadovanou chvíli. ",
         {},
         nullptr},
        {"formNapoveda",
         "labelPodporaPopis3",
         QAccessible::StaticText,
         "V systému trvale neběží žádná služba.",
         {},
         nullptr},
        {"formNapoveda",
         "labelPodporaPopis4",
         QAccessible::StaticText,
         "Pro správný běh programu je nutné povolit odchozí spojení z vnitřní sítě na portech 5501 až 5509.",
         {},
         nullptr},
        {"formNapoveda", "btnZavrit", QAccessible::PushButton, "Zavřít", {}, nullptr},
    };
    return rows;
}

// A copy of what an event said at the moment it was raised, so later changes to the control do not
// alter it.
struct RecordedEvent
{
    QString object;
    QAccessible::Event type;
    QString text; // the name after a name change, the description after a description change
};

// Global because the update handler is a plain function and has no object to write to.
std::vector<RecordedEvent> recordedEvents;

// Reads the text while the event is being delivered, so a control that announced a change before
// storing its new text would be caught with the old one.
void recordEvent(QAccessibleEvent* event)
{
    QObject* object = event->object();
    QAccessibleInterface* iface = event->accessibleInterface();
    // An event without an object or an interface has neither a name to match nor a text to
    // compare.
    if (!object || !iface)
        return;
    // Events of other types, focus for instance, are recorded with the object's name as well.
    const QAccessible::Text text =
        event->type() == QAccessible::DescriptionChanged ? QAccessible::Description : QAccessible::Name;
    recordedEvents.push_back({object->objectName(), event->type(), iface->text(text)});
}

// Keeps the order in which the relations are reported. Every related interface must have a QObject
// behind it.
QStringList objectNames(const QList<QPair<QAccessibleInterface*, QAccessible::Relation>>& relations)
{
    QStringList names;
    for (const auto& relation : relations)
        names << relation.first->object()->objectName();
    return names;
}

// The window is compared first because findChild() looks only at descendants. The result is
// nullptr when no widget has the name, so callers check it before use.
QAccessibleInterface* accessibleChild(QWidget& window, const QString& name)
{
    QObject* object = window.objectName() == name ? &window : window.findChild<QWidget*>(name);
    return object ? QAccessible::queryAccessibleInterface(object) : nullptr;
}

// The parts Qt builds into a control (the log's viewport and scroll bars) lie in or are named "qt_...".
bool isQtsOwnPart(const QWidget* widget, const QWidget* window)
{
    // Climbs from the widget towards the window and stops short of it, so a part nested several
    // levels deep is recognised by any "qt_" ancestor.
    for (; widget && widget != window; widget = widget->parentWidget()) {
        if (widget->objectName().startsWith(QLatin1String("qt_")))
            return true;
    }
    return false;
}

// Closes each information window as soon as it is up and counts them.
class InformationWatcher : public QObject
{
public:
    int shown = 0;

    // Polls every 10 ms. The timer also fires inside the event loop of a modal window, which is
    // how the window gets closed while the code that opened it is still waiting.
    InformationWatcher()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // With no modal window, or one of another class, the cast gives nullptr and the tick
            // does nothing.
            auto* information = qobject_cast<TformNapoveda*>(QApplication::activeModalWidget());
            if (!information || !information->isVisible())
                return;
            // Counted before closing, so the number is right by the time the opener continues. The
            // visibility test above keeps a window that is already closed from being counted
            // twice.
            ++shown;
            information->close();
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

} // namespace

// Qt Test calls initTestCase() once at the start, init() before each test and each data row, and
// cleanupTestCase() once at the end. A slot ending in _data fills the rows for the slot of the
// same name.
class MainWindowAccessibilityTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void controls_data();
    void controls();
    void tableCoversEveryControl();
    void lampNameFollowsItsColour_data();
    void lampNameFollowsItsColour();
    void changesAreAnnounced_data();
    void changesAreAnnounced();
    void linkIsAPressableLinkOutsideTheTabOrder();
    void f1OpensTheInformationWindow();
};

void MainWindowAccessibilityTest::initTestCase()
{
    // The offscreen platform has no accessibility bridge; switched on by hand, Qt raises its events.
    QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
    QVERIFY(platform);
    platform->setActive(true);
    QVERIFY(QAccessible::isActive());
    // From here on Qt hands its accessibility events to recordEvent() instead of the platform.
    QAccessible::installUpdateHandler(recordEvent);
}

void MainWindowAccessibilityTest::init()
{
    recordedEvents.clear();
}

void MainWindowAccessibilityTest::cleanupTestCase()
{
    // Takes the recorder out again, so events raised while the application shuts down no longer
    // reach the list.
    QAccessible::installUpdateHandler(nullptr);
}

void MainWindowAccessibilityTest::controls_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("name");
    // The role travels as int, which needs no metatype of its own; controls() casts it back.
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("accessibleName");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("labelledBy");

    for (const ControlRow& row : controlTable()) {
        // The tag joins window and name to stay unique. A null labelledBy turns into an empty
        // string here, which controls() takes as "no caption".
        QTest::addRow("%s/%s", row.window, row.name)
            << QString::fromLatin1(row.window) << QString::fromLatin1(row.name) << int(row.role)
            << row.accessibleName << row.description << QString::fromLatin1(row.labelledBy);
    }
}

// Builds both windows anew for each row, so the table's texts are those of the initial state, such
// as "00:00:00" for labelTrvani.
void MainWindowAccessibilityTest::controls()
{
    QFETCH(QString, window);
    QFETCH(QString, name);
    QFETCH(int, role);
    QFETCH(QString, accessibleName);
    QFETCH(QString, description);
    QFETCH(QString, labelledBy);

    TformMain main;
    TformNapoveda information(&main);
    // The cast gives both branches the common type QWidget&, so the reference binds to the window
    // itself.
    QWidget& shell = window == QLatin1String("formMain") ? static_cast<QWidget&>(main) : information;
    QAccessibleInterface* iface = accessibleChild(shell, name);
    QVERIFY2(iface, qPrintable(name));
    QCOMPARE(iface->role(), QAccessible::Role(role));
    QCOMPARE(iface->text(QAccessible::Name), accessibleName);
    QCOMPARE(iface->text(QAccessible::Description), description);

    const QStringList labels = objectNames(iface->relations(QAccessible::Label));
    // The whole list is compared: a control without a caption must report none, and one with a
    // caption exactly that one. For labelStav the list is just "labelStavL".
    QCOMPARE(labels, labelledBy.isEmpty() ? QStringList() : QStringList(labelledBy));
    if (labelledBy.isEmpty())
        return;
    // And the other way round, as AT-SPI's label-for relation.
    QAccessibleInterface* caption = accessibleChild(shell, labelledBy);
    // For the same row, labelStavL must name labelStav and nothing else.
    QCOMPARE(objectNames(caption->relations(QAccessible::Labelled)), QStringList(name));
}

// The reverse of controls(): that test finds a widget for each row, this one finds a row for each
// widget, so a control added without a row is noticed.
void MainWindowAccessibilityTest::tableCoversEveryControl()
{
    TformMain main;
    TformNapoveda information(&main);
    for (QWidget* window : {static_cast<QWidget*>(&main), static_cast<QWidget*>(&information)}) {
        QStringList inTable;
        for (const ControlRow& row : controlTable()) {
            if (window->objectName() == QLatin1String(row.window))
                inTable << QString::fromLatin1(row.name);
        }
        const auto controls = window->findChildren<QWidget*>();
        for (const QWidget* control : controls) {
            // The information window is a child of the main window, so the main window's search
            // returns it and its controls too; window() sorts them out, and they are checked in
            // their own round.
            if (control->window() != window || isQtsOwnPart(control, window))
                continue;
            // A control without an object name fails here too, as no row has an empty name; the
            // class in the message helps to find it.
            QVERIFY2(inTable.contains(control->objectName()),
                     qPrintable(QStringLiteral("%1 (%3) in %2 has no row")
                                    .arg(control->objectName(), window->objectName(),
                                         QString::fromLatin1(control->metaObject()->className()))));
            // The cast is needed only because the query takes a non-const object; nothing is
            // changed.
            QVERIFY2(!QAccessible::queryAccessibleInterface(const_cast<QWidget*>(control))
                          ->text(QAccessible::Name)
                          .isEmpty(),
                     qPrintable(control->objectName()));
        }
    }
}

void MainWindowAccessibilityTest::lampNameFollowsItsColour_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("accessibleName");
    QTest::addColumn<QString>("description");

    QTest::newRow("lit") << true << "Kontrolka spojení: spojení probíhá"
                         << "Zelená kontrolka: právě probíhá komunikace se serverem podpory";
    // The same texts as in the LED row of controlTable(), since a new window starts with the lamp
    // dark. Change them together.
    QTest::newRow("dark") << false << "Kontrolka spojení: nečinné"
                          << "Červená kontrolka: se serverem podpory se právě nekomunikuje";
}

void MainWindowAccessibilityTest::lampNameFollowsItsColour()
{
    QFETCH(bool, on);
    QFETCH(QString, accessibleName);
    QFETCH(QString, description);

    TformMain window;
    QAccessibleInterface* lamp = accessibleChild(window, QStringLiteral("LED"));
    QVERIFY(lamp);
    // From the other state, so that the change is a real one.
    window.setLamp(!on);
    // Drops the events of building the window and of the preparing switch, leaving only those of
    // the call under test.
    recordedEvents.clear();
    window.setLamp(on);
    QCOMPARE(lamp->text(QAccessible::Name), accessibleName);
    QCOMPARE(lamp->text(QAccessible::Description), description);
    // Searched for rather than expected at a fixed place, because the description changes along
    // with the name and may raise an event of its own.
    const auto nameChange = std::find_if(recordedEvents.begin(), recordedEvents.end(), [](const auto& e) {
        return e.object == QLatin1String("LED") && e.type == QAccessible::NameChanged;
    });
    QVERIFY2(nameChange != recordedEvents.end(), "a reader hears of the new state");
    // This text was read during the event, so the new name was already in place when the change
    // was announced.
    QCOMPARE(nameChange->text, accessibleName);

    recordedEvents.clear();
    window.setLamp(on);
    QVERIFY2(recordedEvents.empty(), "nothing to hear when the lamp stays as it is");
}

// Each value shows up twice, in its own label and in the status bar. The status is part of the
// bar's name, while the ID and the count are part of its description, hence the different
// regionEvent.
void MainWindowAccessibilityTest::changesAreAnnounced_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("regionEvent");
    QTest::addColumn<QString>("regionText");

    QTest::newRow("status") << "labelStav"
                            << "Čekání na odpověď vzdáleného počítače..." << int(QAccessible::NameChanged)
                            << "Stav: Čekání na odpověď vzdáleného počítače...";
    // The ampersand must come through unchanged in both places, neither dropped nor doubled as a
    // mnemonic mark.
    QTest::newRow("ID") << "labelIDSpojeni"
                        << "A&B 42" << int(QAccessible::DescriptionChanged)
                        << "ID spojení: A&B 42, počet aktivních operátorů: ?";
    QTest::newRow("count") << "labelOperators"
                           << "3" << int(QAccessible::DescriptionChanged)
                           << "ID spojení: nebylo dosud přiděleno, počet aktivních operátorů: 3";
}

void MainWindowAccessibilityTest::changesAreAnnounced()
{
    QFETCH(QString, label);
    QFETCH(QString, value);
    QFETCH(int, regionEvent);
    QFETCH(QString, regionText);

    TformMain window;
    window.show();
    // Until the window is active there may be no focus widget, and the next line dereferences it.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("btnSpustit"));
    // Exactly these two events in this order, the label before the status bar. For the count "3",
    // labelOperators announces "3" and then StatusBar1 its description ending in "operátorů: 3".
    const std::vector<RecordedEvent> expected = {
        {label, QAccessible::NameChanged, value},
        {QStringLiteral("StatusBar1"), QAccessible::Event(regionEvent), regionText},
    };
    // Clears the list before each change, so events from showing the window or from the previous
    // call are not counted.
    auto set = [&window, &label](const QString& text) {
        recordedEvents.clear();
        if (label == QLatin1String("labelStav"))
            window.setStatusText(text);
        else if (label == QLatin1String("labelIDSpojeni"))
            window.setConnectionId(text);
        else
            window.setOperatorCount(text);
    };

    set(value);
    // Comparing the sizes first catches surplus events and keeps the indexes below within the
    // list.
    QCOMPARE(recordedEvents.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        QCOMPARE(recordedEvents[i].object, expected[i].object);
        QCOMPARE(recordedEvents[i].type, expected[i].type);
        QCOMPARE(recordedEvents[i].text, expected[i].text);
    }
    // The same value again is no news.
    set(value);
    QVERIFY2(recordedEvents.empty(), qPrintable(QString::number(recordedEvents.size())));
    // And the focus stayed on the button throughout.
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("btnSpustit"));
}

void MainWindowAccessibilityTest::linkIsAPressableLinkOutsideTheTabOrder()
{
    TformMain window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QAccessibleInterface* link = accessibleChild(window, QStringLiteral("labelViceInformaci"));
    QVERIFY(link);
    QCOMPARE(link->role(), QAccessible::Link);
    QVERIFY(link->state().linked);
    QVERIFY2(!link->state().focusable, "no tab stop");
    QAccessibleActionInterface* actions = link->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));

    // Has to exist before the press, or nothing would close the modal window.
    InformationWatcher watcher;
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(watcher.shown, 0); // queued, so that the caller is answered before the window runs
    // Waiting runs the event loop: the queued press opens the window there, and the watcher's next
    // tick counts and closes it.
    QTRY_COMPARE(watcher.shown, 1);
    // The closed window is also gone from the main window's children, so repeated presses do not
    // pile them up.
    QCOMPARE(window.findChildren<TformNapoveda*>().size(), 0);
}

void MainWindowAccessibilityTest::f1OpensTheInformationWindow()
{
    TformMain window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    InformationWatcher watcher;

    QTest::keyClick(&window, Qt::Key_F1);
    // No waiting here, unlike with the link: the key opens the window directly, and keyClick()
    // returns only after the watcher has closed it.
    QCOMPARE(watcher.shown, 1);
    // Also from the log, the one other place the focus can be.
    window.activateWindow();
    // The information window took the activation, and the log can receive the focus only in an
    // active window.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto* log = window.findChild<QTextEdit*>(QStringLiteral("memoLog"));
    log->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), log);
    // Sent to the log itself, so F1 has to get past the text edit's own key handling.
    QTest::keyClick(log, Qt::Key_F1);
    QCOMPARE(watcher.shown, 2);
    // Other function keys open nothing.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_F2);
    // Still 2 from the two F1 presses. An immediate check is enough, as a window opened by a key
    // would already have been counted.
    QCOMPARE(watcher.shown, 2);
}

// Creates the QApplication before the first slot runs; the widgets and the platform integration
// used in initTestCase() depend on it.
QTEST_MAIN(MainWindowAccessibilityTest)
#include "tst_mainwindowaccessibility.moc"
