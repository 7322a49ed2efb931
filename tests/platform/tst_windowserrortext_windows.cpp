// Windows' words for its error codes, as the launcher, the one-instance guard and the identity log them.

#include "platform/WindowsErrorText_windows.h"

#include <QTest>

#include <windows.h>

class WindowsErrorTextTest : public QObject
{
    Q_OBJECT
private slots:
    void knownCodes_data();
    void knownCodes();
    void unknownCode();
};

void WindowsErrorTextTest::knownCodes_data()
{
    QTest::addColumn<quint32>("code");
    QTest::newRow("file not found") << quint32(ERROR_FILE_NOT_FOUND);
    QTest::newRow("access denied") << quint32(ERROR_ACCESS_DENIED);
    QTest::newRow("invalid parameter") << quint32(ERROR_INVALID_PARAMETER);
}

// Windows ends its messages with a line break, which would split a log line.
void WindowsErrorTextTest::knownCodes()
{
    QFETCH(quint32, code);
    const QString text = windowsErrorText(code, QStringLiteral("unknown"));
    QVERIFY2(!text.isEmpty() && text != QLatin1String("unknown"), qPrintable(text));
    QVERIFY2(text == text.trimmed(), qPrintable(text));
}

void WindowsErrorTextTest::unknownCode()
{
    // The customer bit: no system message can carry such a code.
    constexpr DWORD OwnCode = 0x20001234;
    QCOMPARE(windowsErrorText(OwnCode, QStringLiteral("no words")), QStringLiteral("no words"));
    QCOMPARE(windowsErrorText(OwnCode), QString());
}

QTEST_GUILESS_MAIN(WindowsErrorTextTest)
#include "tst_windowserrortext_windows.moc"
