// The yardstick for Telvora's start-up benchmark: the cheapest Qt Widgets program that shows a top-level
// window of the main window's size, so the comparison measures what Telvora adds on top of Qt itself.

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bench-bare-window"));
    window.setFixedSize(357, 256);
    window.show();
    return app.exec();
}
