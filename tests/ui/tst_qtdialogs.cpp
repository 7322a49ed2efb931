/*
 * Runs the message boxes of QtDialogs with the Czech translations installed and checks what the
 * user sees and what a screen reader is told. A dialog call returns only once its box is answered,
 * so each box test first arms a timer through answerNextBox and then makes the call. The timer
 * fires inside the box's own event loop, copies the box's properties into members and clicks a
 * button. The assertions read those copies, because the box itself no longer exists by then.
 */
#include "QtDialogs.h"
#include "Translations.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

namespace {

// Button texts may carry an ampersand before the shortcut letter: "&Ano" becomes "Ano", so the
// comparisons hold with or without one.
QString withoutMnemonic(QString text)
{
    return text.remove(QLatin1Char('&'));
}

} // namespace

class QtDialogsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void consentBoxSpeaksCzech_data();
    void consentBoxSpeaksCzech();
    void errorBoxHasOneButton();
    void unknownLanguageLoadsNothing();

private:
    // Answers the next message box that opens with the given button, after recording it.
    void answerNextBox(QMessageBox::StandardButton answer);

    // Turns null when the box is destroyed, which is how a test can tell that the dialog call left
    // no box behind.
    QPointer<QMessageBox> m_lastBox;
    QString m_text;
    QString m_yes;
    QString m_no;
    QString m_ok;
    QMessageBox::Icon m_icon = QMessageBox::NoIcon;
    QList<QMessageBox::StandardButton> m_buttons;
    QList<QMessageBox::StandardButton> m_defaults; // as assistive technology is told
};

void QtDialogsTest::initTestCase()
{
    // The Czech button texts expected below depend on this; if it fails, Qt Test runs none of the
    // test functions.
    QVERIFY(installTranslations(*qApp, QLocale(QLocale::Czech, QLocale::Czechia)));
}

void QtDialogsTest::answerNextBox(QMessageBox::StandardButton answer)
{
    // The box does not exist yet at this point, so its appearance is polled for; the ticks arrive
    // once the dialog call runs an event loop.
    auto* poll = new QTimer(this);
    poll->setInterval(10);
    connect(poll, &QTimer::timeout, this, [this, poll, answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Until a message box is both modal and visible, the timer keeps running and the next tick
        // looks again.
        if (!box || !box->isVisible())
            return;
        // Deferred, because this code runs inside the timer's own timeout signal.
        poll->deleteLater();
        m_lastBox = box;
        m_text = box->text();
        m_icon = box->icon();
        m_buttons.clear();
        m_defaults.clear();
        for (QAbstractButton* button : box->buttons()) {
            m_buttons << box->standardButton(button);
            // Asks the accessibility interface instead of the box's own default button, so the
            // test sees the state that is really announced.
            if (QAccessible::queryAccessibleInterface(button)->state().defaultButton)
                m_defaults << box->standardButton(button);
        }
        m_yes = box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes)->text() : QString();
        m_no = box->button(QMessageBox::No) ? box->button(QMessageBox::No)->text() : QString();
        m_ok = box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->text() : QString();
        // Comes last: the click ends the box's event loop, and everything must be recorded before
        // that.
        box->button(answer)->click();
    });
    poll->start();
}

void QtDialogsTest::consentBoxSpeaksCzech_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("agreed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    // The catalogue's texts break lines with LF CR pairs.
    QTest::newRow("Ne, LF CR") << int(QMessageBox::No) << false
                               << QStringLiteral("První řádek\n\rDruhý řádek\n\r\n\rTřetí")
                               << QStringLiteral("První řádek\nDruhý řádek\n\nTřetí");
    // The opposite order must also come out as one line break, not two.
    QTest::newRow("Ano, CR LF") << int(QMessageBox::Yes) << true
                                << QStringLiteral("Souhlasíte?\r\nAno či ne.")
                                << QStringLiteral("Souhlasíte?\nAno či ne.");
}

void QtDialogsTest::consentBoxSpeaksCzech()
{
    QFETCH(int, answer);
    QFETCH(bool, agreed);
    QFETCH(QString, text);
    QFETCH(QString, shown);

    answerNextBox(QMessageBox::StandardButton(answer));
    QtDialogs dialogs;
    const bool result = dialogs.askYesNo(QStringLiteral("Souhlas"), text);
    QCOMPARE(result, agreed);
    QVERIFY2(m_lastBox.isNull(), "the box is gone once answered");
    QCOMPARE(withoutMnemonic(m_yes), QStringLiteral("Ano"));
    QCOMPARE(withoutMnemonic(m_no), QStringLiteral("Ne"));
    QCOMPARE(m_buttons.size(), 2);
    // Enter answers Yes, and a screen reader says which button that is.
    QCOMPARE(m_defaults, QList<QMessageBox::StandardButton>{QMessageBox::Yes});
    QCOMPARE(m_icon, QMessageBox::Warning);
    QVERIFY2(!m_text.contains(QLatin1Char('\r')), qPrintable(m_text));
    QCOMPARE(m_text, shown);
}

void QtDialogsTest::errorBoxHasOneButton()
{
    answerNextBox(QMessageBox::Ok);
    QtDialogs dialogs;
    dialogs.showError(QStringLiteral("Chyba"), QStringLiteral("Spojení selhalo.\n\rZkuste to znovu."));
    QCOMPARE(m_icon, QMessageBox::Critical);
    QCOMPARE(m_buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
    QCOMPARE(m_defaults, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
    QCOMPARE(withoutMnemonic(m_ok), QStringLiteral("OK"));
    QCOMPARE(m_text, QStringLiteral("Spojení selhalo.\nZkuste to znovu."));
}

void QtDialogsTest::unknownLanguageLoadsNothing()
{
    // False is the answer for a locale without a catalogue, where the Czech one in initTestCase
    // gives true.
    QVERIFY(!installTranslations(*qApp, QLocale(QLocale::Zulu, QLocale::SouthAfrica)));
}

QTEST_MAIN(QtDialogsTest)
#include "tst_qtdialogs.moc"
