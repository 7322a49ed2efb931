#include <QApplication>
#include <QPlainTextEdit>

// Interim start-up: replaced by the real main window as it lands.
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Telvora"));
    QPlainTextEdit log;
    log.setReadOnly(true);
    log.show();
    return app.exec();
}
