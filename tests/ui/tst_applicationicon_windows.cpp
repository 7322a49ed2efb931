// The icon of Telvora's windows on Windows: the .ico in the executable's resources, which this test carries
// as telvora.exe does. The task bar and Alt+Tab ask the window for the size the screen's DPI needs.

#include "ApplicationIcon.h"
#include "TformMain.h"

#include <QApplication>
#include <QImage>
#include <QTest>

class ApplicationIconTest : public QObject
{
    Q_OBJECT

private slots:
    void everySizeOfTheThemeAsDrawn_data()
    {
        QTest::addColumn<int>("size");
        for (const int size : {TELVORA_ICON_SIZES})
            QTest::addRow("%d px", size) << size;
    }

    // Each size is the theme's picture of that size, pixel for pixel: none is scaled from another.
    void everySizeOfTheThemeAsDrawn()
    {
        QFETCH(int, size);
        const QIcon icon = applicationIcon();
        QVERIFY2(icon.availableSizes().contains(QSize(size, size)),
                 qPrintable(QStringLiteral("sizes: %1").arg(QDebug::toString(icon.availableSizes()))));
        const QImage drawn(QStringLiteral(TELVORA_ICON_THEME "/%1x%1/apps/cz.telvora.Telvora.png").arg(size));
        QVERIFY(!drawn.isNull());
        // Compared premultiplied, as an icon handle holds its colours: the straight colour of a
        // half-transparent edge pixel does not survive the way through the handle unrounded.
        QCOMPARE(icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                 drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }

    void theWindowsCarryIt()
    {
        QApplication::setWindowIcon(applicationIcon());
        const TformMain form;
        QCOMPARE(form.windowIcon().availableSizes(), applicationIcon().availableSizes());
        QCOMPARE(QApplication::windowIcon().availableSizes(), applicationIcon().availableSizes());
    }
};

QTEST_MAIN(ApplicationIconTest)
#include "tst_applicationicon_windows.moc"
