#include "windows/AppIcons.h"

#include <QImage>
#include <QPixmap>
#include <QTest>

namespace {

const int iconSizes[] = {16, 22, 32, 48};

// Sorts a sampled pixel into the few colours the icons are made of, with room for a shade
// to be tuned; anything in between, or not fully opaque, is "other".
QString colourName(QRgb pixel)
{
    const int r = qRed(pixel);
    const int g = qGreen(pixel);
    const int b = qBlue(pixel);
    if (qAlpha(pixel) != 255)
        return QStringLiteral("other");
    if (r > 235 && g > 235 && b > 235)
        return QStringLiteral("white");
    if (r < 80 && g < 80 && b < 80)
        return QStringLiteral("dark");
    if (r > 170 && g < 90 && b < 90)
        return QStringLiteral("red");
    if (g > 130 && r < 110 && b < 110)
        return QStringLiteral("green");
    return QStringLiteral("other");
}

// The sample points scale with the size and fall, at every size, inside the frame's corner
// (outside the dial), on the dial's face clear of hands and ticks, and on the upright hand.
QPoint framePoint(int size)
{
    return {size * 3 / 20, size * 3 / 20};
}

QPoint dialPoint(int size)
{
    return {size * 3 / 8, size * 5 / 8};
}

QPoint handPoint(int size)
{
    return {size / 2 - 1, size / 2 - 2};
}

} // namespace

class TestAppIcons : public QObject
{
    Q_OBJECT

private slots:
    void drawnAtEachSize_data();
    void drawnAtEachSize();
    void iconsDifferAtEachSize_data();
    void iconsDifferAtEachSize();
    void eachIconIsBuiltOnce();
};

void TestAppIcons::drawnAtEachSize_data()
{
    QTest::addColumn<QIcon>("icon");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QString>("dial");
    QTest::addColumn<QString>("hands");

    struct Row
    {
        const char* name;
        QIcon icon;
        const char* frame;
        const char* dial;
        const char* hands;
    };
    const Row rows[] = {
        {"application: white dial in a red frame", AppIcons::application(), "red", "white", "dark"},
        {"running: green dial in a white frame", AppIcons::running(), "white", "green", "white"},
        {"stopped: red dial in a white frame", AppIcons::stopped(), "white", "red", "white"},
    };
    for (const Row& row : rows) {
        for (int size : iconSizes) {
            QTest::addRow("%s, %d px", row.name, size)
                << row.icon << size << QString::fromLatin1(row.frame)
                << QString::fromLatin1(row.dial) << QString::fromLatin1(row.hands);
        }
    }
}

void TestAppIcons::drawnAtEachSize()
{
    QFETCH(QIcon, icon);
    QFETCH(int, size);
    QFETCH(QString, frame);
    QFETCH(QString, dial);
    QFETCH(QString, hands);

    // A size missing from the icon would be scaled from another one and still come out at
    // the asked size, so the drawn sizes are checked as well.
    QCOMPARE(icon.availableSizes(), QList<QSize>({{16, 16}, {22, 22}, {32, 32}, {48, 48}}));
    const QPixmap pixmap = icon.pixmap(size);
    QCOMPARE(pixmap.size(), QSize(size, size));

    const QImage image = pixmap.toImage();
    QCOMPARE(colourName(image.pixel(framePoint(size))), frame);
    QCOMPARE(colourName(image.pixel(dialPoint(size))), dial);
    QCOMPARE(colourName(image.pixel(handPoint(size))), hands);
    // The frame is square: its four corners carry the same colour.
    const int far = size - 1 - framePoint(size).x();
    const QPoint corners[] = {{far, framePoint(size).y()}, {framePoint(size).x(), far}, {far, far}};
    for (const QPoint& corner : corners)
        QCOMPARE(colourName(image.pixel(corner)), frame);
}

void TestAppIcons::iconsDifferAtEachSize_data()
{
    QTest::addColumn<int>("size");
    for (int size : iconSizes)
        QTest::addRow("%d px", size) << size;
}

void TestAppIcons::iconsDifferAtEachSize()
{
    QFETCH(int, size);
    const QImage application = AppIcons::application().pixmap(size).toImage();
    const QImage running = AppIcons::running().pixmap(size).toImage();
    const QImage stopped = AppIcons::stopped().pixmap(size).toImage();
    QVERIFY(!application.isNull() && !running.isNull() && !stopped.isNull());
    QVERIFY(application != running);
    QVERIFY(application != stopped);
    QVERIFY(running != stopped);
}

void TestAppIcons::eachIconIsBuiltOnce()
{
    // A copy of the one stored icon shares its data and so its cache key; an icon drawn
    // again on each call would get a new key every time.
    QCOMPARE(AppIcons::application().cacheKey(), AppIcons::application().cacheKey());
    QCOMPARE(AppIcons::running().cacheKey(), AppIcons::running().cacheKey());
    QCOMPARE(AppIcons::stopped().cacheKey(), AppIcons::stopped().cacheKey());
    QVERIFY(AppIcons::running().cacheKey() != AppIcons::stopped().cacheKey());
}

QTEST_MAIN(TestAppIcons)
#include "test_appicons.moc"
