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

} // namespace

class UiPicturesTest : public QObject
{
    Q_OBJECT

private slots:
    void picturesLoadWithoutProbingImagePlugins()
    {
        QCOMPARE(loadedImagePlugins(), 0);
        QCOMPARE(uiPicture("logo").size(), QSize(100, 77));
        QCOMPARE(uiPicture("glyph").size(), QSize(16, 16));
        QCOMPARE(uiIcon("icon").availableSizes(), QList<QSize>{QSize(32, 32)});
        QCOMPARE(loadedImagePlugins(), 0);

        // The same file read the usual way does load them, where the system has any to load.
        QVERIFY(!QPixmap(QStringLiteral(":/pictures/logo.png")).isNull());
        if (loadedImagePlugins() == 0)
            QSKIP("no image format plugins are installed, so the check above proves nothing here");
    }
};

QTEST_MAIN(UiPicturesTest)
#include "tst_uipictures.moc"
