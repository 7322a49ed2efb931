#include "control/ActivityLog.h"
#include "control/MessageCatalogue.h"
#include "RecordingPresentation.h"
#include "SystemWindows1250.h"

#include <QTest>

class ActivityLogTest : public QObject
{
    Q_OBJECT

private slots:
    void timeText_data();
    void timeText();
    void linesTakeTheClockAtEachAppend();
    void longLinesAreCut_data();
    void longLinesAreCut();
    void catalogueFitsWindows1250_data();
    void catalogueFitsWindows1250();
};

void ActivityLogTest::timeText_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("text");

    QTest::newRow("cs_CZ, no leading zero") << "cs_CZ" << QTime(9, 5, 3) << "9:05:03";
    QTest::newRow("cs_CZ, afternoon") << "cs_CZ" << QTime(21, 5, 3) << "21:05:03";
    QTest::newRow("en_US, morning") << "en_US" << QTime(9, 5, 3) << "9:05:03 AM";
    QTest::newRow("en_US, evening") << "en_US" << QTime(21, 5, 3) << "9:05:03 PM";
    QTest::newRow("de_DE, leading zero") << "de_DE" << QTime(9, 5, 3) << "09:05:03";
    // Locales whose zone leads the format, or sits in brackets.
    QTest::newRow("zh_CN") << "zh_CN" << QTime(9, 5, 3) << "09:05:03";
    QTest::newRow("fa_IR") << "fa_IR" << QTime(9, 5, 3) << QStringLiteral("۹:۰۵:۰۳");
    // A quoted literal holding the letter t stays whole.
    QTest::newRow("bg_BG") << "bg_BG" << QTime(9, 5, 3) << QStringLiteral("9:05:03 ч.");
}

void ActivityLogTest::timeText()
{
    QFETCH(QString, locale);
    QFETCH(QTime, time);
    QTEST(logTimeText(time, QLocale(locale)), "text");
}

void ActivityLogTest::linesTakeTheClockAtEachAppend()
{
    QDateTime now(QDate(2026, 3, 2), QTime(9, 5, 3));
    RecordingPresentation presentation;
    ActivityLog log(
        presentation, [&now] { return now; }, QLocale(QLocale::Czech, QLocale::Czechia));

    log.append(MessageCatalogue::LogIpError + QStringLiteral("WSAENetDown") + QStringLiteral(")"));
    now = now.addSecs(3600 + 60 + 1);
    log.append(QStringLiteral(": ") + MessageCatalogue::LogRefused);

    QCOMPARE(presentation.log,
             (QStringList{QStringLiteral("9:05:03 Chyba při načítání IP adresy (WSAENetDown)"),
                          QStringLiteral("10:06:04: Spojení bylo odmítnuto vzdáleným počítačem!")}));
}

void ActivityLogTest::longLinesAreCut_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("shown"); // after the time part
    QTest::newRow("at the bound") << int(ActivityLog::MaxLineLength)
                                  << QString(ActivityLog::MaxLineLength, 'x');
    QTest::newRow("one over") << int(ActivityLog::MaxLineLength + 1)
                              << QString(ActivityLog::MaxLineLength, 'x') + QChar(0x2026);
    QTest::newRow("a megabyte") << 1024 * 1024 << QString(ActivityLog::MaxLineLength, 'x') + QChar(0x2026);
}

void ActivityLogTest::longLinesAreCut()
{
    QFETCH(int, length);
    QFETCH(QString, shown);
    RecordingPresentation presentation;
    ActivityLog log(
        presentation, [] { return QDateTime(QDate(2026, 12, 16), QTime(9, 5, 3)); },
        QLocale(QLocale::Czech, QLocale::Czechia));

    log.append(QString(length, 'x'));

    QCOMPARE(presentation.logTexts(), QStringList{shown});
}

void ActivityLogTest::catalogueFitsWindows1250_data()
{
    QTest::addColumn<QString>("text");
    for (const QString& text : MessageCatalogue::allTexts())
        QTest::newRow(qPrintable(text.left(40))) << text;
}

void ActivityLogTest::catalogueFitsWindows1250()
{
    QFETCH(QString, text);
    QVERIFY2(SystemWindows1250::encodesWhole(text), "a character has no windows-1250 byte");
    QCOMPARE(SystemWindows1250::decode(SystemWindows1250::encode(text)), text);
}

QTEST_GUILESS_MAIN(ActivityLogTest)
#include "tst_activitylog.moc"
