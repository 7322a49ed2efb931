// The yardstick for Telvora's start-up benchmark: the cheapest Qt Widgets program that shows a top-level
// window of the main window's size, so the comparison measures what Telvora adds on top of Qt itself.
//
//   bench-bare-window [--text]
//
// With --text the window also shows a line of text, which makes Qt load the font database and shape and
// draw glyphs: the part of Telvora's cost that any window with words in it pays.

#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bench-bare-window"));
    window.setFixedSize(357, 256);
    if (QApplication::arguments().contains(QStringLiteral("--text"))) {
        auto* label = new QLabel(QStringLiteral("Vzdálená podpora uživatelů systému Kormid"), &window);
        label->move(8, 8);
    }
    window.show();
    return app.exec();
}
