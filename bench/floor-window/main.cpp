// The least a program doing Telvora's job at start-up must do: the bare window with one line of text that
// fetches the operator count once over HTTP before it is shown, as Telvora does. Comparing Telvora with it
// separates what our own code costs from what showing text and using Qt's network module cost.
//
//   bench-floor-window URL

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bench-floor-window"));
    window.setFixedSize(357, 256);
    auto* label = new QLabel(QStringLiteral("Vzdálená podpora uživatelů systému Kormid"), &window);
    label->move(8, 8);

    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(QNetworkRequest(QUrl(QApplication::arguments().value(1))));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    auto* count = new QLabel(QString::fromLatin1(reply->readAll().right(24)), &window);
    count->move(8, 32);
    reply->deleteLater();

    window.show();
    return app.exec();
}
