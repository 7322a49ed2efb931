/*
 * Checks the arithmetic that places windows: the main window against the far corner of the work
 * area, and a window centred on the whole desktop. Each data function feeds rows to the test of
 * its name, which compares the computed top-left corner with the row's.
 */
#include "FormPlacement.h"

#include <QTest>

class FormPlacementTest : public QObject
{
    Q_OBJECT

private slots:
    void mainWindowByTaskBar_data();
    void mainWindowByTaskBar();
    void centredOnDesktop_data();
    void centredOnDesktop();
};

void FormPlacementTest::mainWindowByTaskBar_data()
{
    QTest::addColumn<QRect>("workArea");
    QTest::addColumn<QPoint>("topLeft");
    QTest::addColumn<QPoint>("bottomRightGap"); // screen edge minus the frame's far edge

    // A 1920 x 1080 screen, a 40-pixel task bar, a frame of 365 x 285.
    QTest::newRow("bar at the bottom") << QRect(0, 0, 1920, 1040) << QPoint(1555, 755) << QPoint(0, 40);
    // x is 1880 - 365 = 1515 and y is 1080 - 285 = 795; the frame ends at 1880, which leaves the
    // bar's 40 pixels.
    QTest::newRow("bar at the right") << QRect(0, 0, 1880, 1080) << QPoint(1515, 795) << QPoint(40, 0);
    // The rule takes width and height, so a bar at the top or left leaves the same gap at the far edge.
    QTest::newRow("bar at the top") << QRect(0, 40, 1920, 1040) << QPoint(1555, 755) << QPoint(0, 40);
    QTest::newRow("bar at the left") << QRect(40, 0, 1880, 1080) << QPoint(1515, 795) << QPoint(40, 0);
    QTest::newRow("no bar") << QRect(0, 0, 1920, 1080) << QPoint(1555, 795) << QPoint(0, 0);
}

void FormPlacementTest::mainWindowByTaskBar()
{
    QFETCH(QRect, workArea);
    QFETCH(QPoint, topLeft);
    QFETCH(QPoint, bottomRightGap);
    const QSize outer(365, 285);
    const QPoint placed = FormPlacement(workArea, outer);
    QCOMPARE(placed, topLeft);
    QCOMPARE(QPoint(1920, 1080) - (placed + QPoint(outer.width(), outer.height())), bottomRightGap);
}

void FormPlacementTest::centredOnDesktop_data()
{
    QTest::addColumn<QSize>("desktop");
    QTest::addColumn<QSize>("outer");
    QTest::addColumn<QPoint>("topLeft");

    // Half of the space the frame leaves: (1920 - 397) / 2 = 761.5 becomes 761, (1080 - 190) / 2 =
    // 445.
    QTest::newRow("one screen") << QSize(1920, 1080) << QSize(397, 190) << QPoint(761, 445);
    QTest::newRow("odd remainder truncated") << QSize(1024, 768) << QSize(398, 191) << QPoint(313, 288);
    QTest::newRow("two screens side by side straddles the seam")
        << QSize(3840, 1080) << QSize(397, 190) << QPoint(1721, 445);
    // (300 - 397) / 2 would be negative, so both coordinates stop at 0.
    QTest::newRow("larger than the desktop stays on it")
        << QSize(300, 100) << QSize(397, 190) << QPoint(0, 0);
}

void FormPlacementTest::centredOnDesktop()
{
    QFETCH(QSize, desktop);
    QFETCH(QSize, outer);
    QFETCH(QPoint, topLeft);
    // The :: reaches the free function, which this method's own name hides.
    QCOMPARE(::centredOnDesktop(desktop, outer), topLeft);
}

QTEST_APPLESS_MAIN(FormPlacementTest)
#include "tst_formplacement.moc"
