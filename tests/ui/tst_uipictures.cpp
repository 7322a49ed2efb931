#include "UiPictures.h"

#include <QGuiApplication>
#include <QTest>

#include <link.h>

#include <string_view>

namespace {

// How many image format plugins the process has loaded so far.
int loadedImagePlugins()
{
    int count = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            if (info->dlpi_name &&
                std::string_view(info->dlpi_name).find("/imageformats/") != std::string_view::npos)
                ++*static_cast<int*>(data);
            return 0;
        },
        &count);
    return count;
}

QString drawnPng(const char* name)
{
    return QStringLiteral(TELVORA_PICTURES "/%1.png").arg(QLatin1StringView(name));
}

} // namespace

class UiPicturesTest : public QObject
{
    Q_OBJECT

private slots:
    // First: any picture read the usual way before would have loaded the plugins already.
    void picturesLoadWithoutProbingImagePlugins()
    {
        QCOMPARE(loadedImagePlugins(), 0);
        QCOMPARE(uiPicture("logo").size(), QSize(100, 77));
        QCOMPARE(uiPicture("glyph").size(), QSize(16, 16));
        QCOMPARE(uiIcon("icon").availableSizes(), QList<QSize>{QSize(32, 32)});
        QCOMPARE(loadedImagePlugins(), 0);

        // A PNG read the usual way does load them, where the system has any to load.
        QVERIFY(!QPixmap(drawnPng("logo")).isNull());
        if (loadedImagePlugins() == 0)
            QSKIP("no image format plugins are installed, so the check above proves nothing here");
    }

    // The windows show exactly what the drawn PNG files show: every pixel, alpha included.
    void picturesAreTheDrawnOnes_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("logo") << QByteArray("logo");
        QTest::newRow("glyph") << QByteArray("glyph");
        QTest::newRow("icon") << QByteArray("icon");
    }
    void picturesAreTheDrawnOnes()
    {
        QFETCH(QByteArray, name);
        const QImage drawn = QPixmap(drawnPng(name.constData())).toImage();
        QVERIFY(!drawn.isNull());
        const QImage shown = uiPicture(name.constData()).toImage();
        QCOMPARE(shown.format(), drawn.format());
        QCOMPARE(shown, drawn);
    }

    void unknownPictureIsNull()
    {
        QVERIFY(uiPicture("none").isNull());
        QVERIFY(uiIcon("none").isNull());
    }
};

QTEST_MAIN(UiPicturesTest)
#include "tst_uipictures.moc"
