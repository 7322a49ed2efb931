/*
 * Checks, as plain text and without starting a process, how one argument is quoted and how a
 * program and its arguments are joined into a Windows command line. Each data row pairs an input
 * with the exact expected text, and two short test functions compare it with the result.
 */
#include "launcher/WindowsCommandLine.h"

#include <QTest>

// The text a Windows program splits back into its arguments; tst_serverlauncher checks on Windows that the
// stand-in receives them so.
class WindowsCommandLineTest : public QObject
{
    Q_OBJECT
private slots:
    void quotedArgument_data();
    void quotedArgument();
    void commandLine_data();
    void commandLine();
};

void WindowsCommandLineTest::quotedArgument_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << "10.0.0.5::5501"
                           << "10.0.0.5::5501";
    // Without a blank or a quote nothing is changed, not even a trailing backslash.
    QTest::newRow("backslashes alone stay") << R"(a\b\\c\)"
                                            << R"(a\b\\c\)";
    QTest::newRow("Czech letters stay") << "Novák::5501"
                                        << "Novák::5501";
    // An empty argument needs a pair of quotes, or it would vanish between its neighbours.
    QTest::newRow("empty") << ""
                           << R"("")";
    QTest::newRow("blank") << "a b"
                           << R"("a b")";
    QTest::newRow("tab") << "a\tb"
                         << "\"a\tb\"";
    QTest::newRow("line feed") << "a\nb"
                               << "\"a\nb\"";
    QTest::newRow("quote") << R"(a"b)"
                           << R"("a\"b")";
    QTest::newRow("quotes only") << R"("")"
                                 << R"("\"\"")";
    // Backslashes before a quote are doubled and the quote gets one of its own: one becomes 2 * 1
    // + 1 = 3, and two in the next row become 5.
    QTest::newRow("backslash before a quote") << R"(a\"b)"
                                              << R"("a\\\"b")";
    QTest::newRow("two backslashes before a quote") << R"(a\\"b)"
                                                    << R"("a\\\\\"b")";
    // The closing quote follows directly, so trailing backslashes are doubled; a single one would
    // escape that quote.
    QTest::newRow("trailing backslash with a blank") << R"(a b\)"
                                                     << R"("a b\\")";
    QTest::newRow("trailing backslashes with a blank") << R"(a b\\)"
                                                       << R"("a b\\\\")";
    // A backslash not followed by a quote is literal and stays single even inside quotes.
    QTest::newRow("inner backslashes with a blank") << R"(a\b c)"
                                                    << R"("a\b c")";
    QTest::newRow("everything") << R"(x "y\" z\)"
                                << R"("x \"y\\\" z\\")";
}

void WindowsCommandLineTest::quotedArgument()
{
    QFETCH(QString, argument);
    QFETCH(QString, expected);
    QCOMPARE(windowsQuotedArgument(argument), expected);
}

void WindowsCommandLineTest::commandLine_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");

    QTest::newRow("described") << R"(C:\Telvora\Pendrix.dll)"
                               << QStringList{"-sc", "-connect", "10.0.0.5::5501", "-run"}
                               << R"(C:\Telvora\Pendrix.dll -sc -connect 10.0.0.5::5501 -run)";
    // The program path is quoted like an argument; bare, it would be split at the blank.
    QTest::newRow("blank in the folder")
        << R"(C:\Program Files\Telvora\Pendrix.dll)" << QStringList{"-sc", "-connect", "a b", "-run"}
        << R"("C:\Program Files\Telvora\Pendrix.dll" -sc -connect "a b" -run)";
    // With no arguments, no blank may trail the program.
    QTest::newRow("no arguments") << R"(C:\x\Pendrix.dll)" << QStringList{} << R"(C:\x\Pendrix.dll)";
}

void WindowsCommandLineTest::commandLine()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    QCOMPARE(windowsCommandLine(program, arguments), expected);
}

QTEST_GUILESS_MAIN(WindowsCommandLineTest)
#include "tst_windowscommandline.moc"
