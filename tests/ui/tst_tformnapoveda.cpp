/*
 * Checks the information window on its own: its label texts and boxes, its frame and button, the
 * ways to close it and where it appears. Each test builds a fresh TformNapoveda and finds its
 * children by object name. Two tests are table driven, one row per label and one per closing
 * action. The expected position comes from centredOnDesktop() and the fonts from the UiFonts
 * helpers, so this test follows any change made there.
 */
#include "FormPlacement.h"
#include "TformNapoveda.h"
#include "UiFonts.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

class TformNapovedaTest : public QObject
{
    Q_OBJECT

private slots:
    void labels_data();
    void labels();
    void windowAndButton();
    void closing_data();
    void closing();
    void centredOnTheVirtualDesktopOnce();
};

// The boxes are the designed ones and may overlap slightly: the first ends at 8 + 49 = 57, while
// the second starts at 56.
void TformNapovedaTest::labels_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("box");
    QTest::addColumn<QString>("text");

    QTest::newRow("what")
        << "labelPodporaPopis" << QRect(7, 8, 378, 49)
        << "Vzdálená podpora uživatelů systému Kormid, umožňuje pracovníkům technické podpory "
           "dočasný přístup k pracovní ploše a souborovému systému klientova počítače za účelem "
           "pomoci při řešení problémů.";
    // The text ends with a space that belongs to the comparison in labels(), so trimming it on one
    // side alone breaks this row.
    QTest::newRow("who starts it")
        << "labelPodporaPopis2" << QRect(7, 56, 378, 42)
        << "Každý takový přístup musí být vždy iniciován ze strany klienta. Nehrozí zde tedy riziko, že by "
           "kdokoliv mohl do počítače přistupovat bez klientova vědomí a přičinění. Komunikační nástroj je "
           "aktivní vždy pouze v požadovanou chvíli. ";
    QTest::newRow("no service") << "labelPodporaPopis3" << QRect(7, 96, 378, 17)
                                << "V systému trvale neběží žádná služba.";
    QTest::newRow("ports")
        << "labelPodporaPopis4" << QRect(7, 116, 370, 33)
        << "Pro správný běh programu je nutné povolit odchozí spojení z vnitřní sítě na portech "
           "5501 až 5509.";
}

void TformNapovedaTest::labels()
{
    QFETCH(QString, name);
    QFETCH(QRect, box);
    QFETCH(QString, text);

    TformNapoveda information;
    const auto* label = information.findChild<QLabel*>(name);
    QVERIFY(label);
    QCOMPARE(label->text(), text);
    QCOMPARE(label->geometry(), box);
    QVERIFY(label->wordWrap());
    QCOMPARE(label->focusPolicy(), Qt::NoFocus);
    const QFontInfo font(label->font());
    QCOMPARE(font.family(), uiFontFamily(UiFace::Tahoma));
    // Reads the size of the resolved font, so a face that cannot be had in 11 px would fail here.
    QCOMPARE(font.pixelSize(), 11);
    // The height of 1000 leaves the box width as the sole limit, so the result is the height the
    // wrapped text needs. It must fit, since a label cuts off what goes beyond its box.
    const QRect wrapped =
        label->fontMetrics().boundingRect(QRect(0, 0, box.width(), 1000), Qt::TextWordWrap, text);
    QVERIFY2(
        wrapped.height() <= box.height(),
        qPrintable(QStringLiteral("%1 px of text in a %2 px box").arg(wrapped.height()).arg(box.height())));
}

void TformNapovedaTest::windowAndButton()
{
    // Declared before the dialog so that the dialog is destroyed first. In the other order the
    // parent would try to delete a child that lives on the stack.
    QWidget owner;
    TformNapoveda information(&owner);
    QCOMPARE(information.objectName(), QStringLiteral("formNapoveda"));
    QCOMPARE(information.windowTitle(), QStringLiteral("Vzdálená podpora uživatelů systému Kormid"));
    QCOMPARE(information.windowType(), Qt::Tool);
    QVERIFY(information.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!information.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!information.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(information.minimumSize(), QSize(391, 167));
    QCOMPARE(information.maximumSize(), QSize(391, 167));

    auto* button = information.findChild<QPushButton*>(QStringLiteral("btnZavrit"));
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("Zavřít"));
    QCOMPARE(button->geometry(), QRect(309, 135, 75, 25));
    // right() and bottom() name the last pixel inside, hence the extra 1: 309 + 75 - 1 = 383 and
    // 391 - 383 - 1 = 7, the same margin as below the button.
    QCOMPARE(391 - button->geometry().right() - 1, 7);
    QCOMPARE(167 - button->geometry().bottom() - 1, 7);
    QVERIFY(button->isDefault());
    QVERIFY(button->icon().isNull());
    QCOMPARE(QFontInfo(button->font()).family(), uiFontFamily(UiFace::MsSansSerif));
    // Holds both ways: the button must accept focus and every other descendant must refuse it.
    for (const QWidget* control : information.findChildren<QWidget*>())
        QVERIFY2((control->focusPolicy() == Qt::NoFocus) == (control != button),
                 qPrintable(control->objectName()));

    information.show();
    QVERIFY(QTest::qWaitForWindowActive(&information));
    QCOMPARE(QApplication::focusWidget(), button);
}

// The action strings are keywords matched in closing(). A new one needs a branch there, otherwise
// no input is sent and the row tests nothing.
void TformNapovedaTest::closing_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("closes");

    QTest::newRow("Escape") << "Escape" << true;
    QTest::newRow("Enter") << "Return" << true;
    QTest::newRow("keypad Enter") << "Enter" << true;
    QTest::newRow("space") << "Space" << true;
    QTest::newRow("click on Zavřít") << "click" << true;
    QTest::newRow("title bar close") << "close" << true;
    // The counter-example: an ordinary letter must leave the window open.
    QTest::newRow("the letter Z") << "Z" << false;
    QTest::newRow("Escape typed as character 27") << "char27" << true;
}

void TformNapovedaTest::closing()
{
    QFETCH(QString, action);
    QFETCH(bool, closes);

    TformNapoveda information;
    // open() shows the dialog as modal and returns at once, so the test can go on to send input.
    // exec() would block here.
    information.open();
    QVERIFY(QTest::qWaitForWindowActive(&information));
    auto* button = information.findChild<QPushButton*>(QStringLiteral("btnZavrit"));

    if (action == QLatin1String("Escape"))
        QTest::keyClick(button, Qt::Key_Escape);
    else if (action == QLatin1String("Return"))
        QTest::keyClick(button, Qt::Key_Return);
    else if (action == QLatin1String("Enter"))
        QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
    else if (action == QLatin1String("Space"))
        QTest::keyClick(button, Qt::Key_Space);
    else if (action == QLatin1String("click"))
        QTest::mouseClick(button, Qt::LeftButton);
    else if (action == QLatin1String("close"))
        information.close();
    else if (action == QLatin1String("Z"))
        QTest::keyClick(button, Qt::Key_Z);
    else if (action == QLatin1String("char27"))
        information.btnZavritKeyPress(QChar(27));

    if (closes) {
        QTRY_VERIFY(!information.isVisible());
        // Whichever way the window is closed, the result is Rejected, even for Enter on the
        // default button.
        QCOMPARE(information.result(), int(QDialog::Rejected));
    } else {
        // Delivers pending events first, so that a close still waiting in the queue would be
        // noticed.
        QCoreApplication::processEvents();
        QVERIFY(information.isVisible());
    }
}

void TformNapovedaTest::centredOnTheVirtualDesktopOnce()
{
    TformNapoveda information;
    information.show();
    QVERIFY(QTest::qWaitForWindowExposed(&information));
    // The size of the whole virtual desktop, across all screens and including task bars, unlike
    // the main window's test, which uses the work area.
    const QSize desktop = QGuiApplication::primaryScreen()->virtualGeometry().size();
    const QRect frame = information.frameGeometry();
    QCOMPARE(frame.topLeft(), centredOnDesktop(desktop, frame.size()));
    QVERIFY(frame.left() > 0 && frame.top() > 0);

    // Computed once: showing the same window again leaves it where it was moved.
    information.move(10, 20);
    information.hide();
    information.show();
    QVERIFY(QTest::qWaitForWindowExposed(&information));
    QCOMPARE(information.frameGeometry().topLeft(), QPoint(10, 20));
}

// Defines main(), so this test is built as a program separate from the main window's test.
QTEST_MAIN(TformNapovedaTest)
#include "tst_tformnapoveda.moc"
