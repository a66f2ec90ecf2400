// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "windows/AppIcons.h"

#include <QImage>
#include <QPixmap>
#include <QTest>

namespace {

// The sizes installed for the desktop: the windows' own sizes and the larger ones drawn
// from the same design.
const int drawnSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

struct IconRow
{
    const char* name;
    AppIcons::Kind kind;
    QIcon (*icon)();
    const char* frame;
    const char* dial;
    const char* hands;
};

const IconRow iconRows[] = {
    {"application: white dial in a red frame", AppIcons::Kind::Application, AppIcons::application,
     "red", "white", "dark"},
    {"running: green dial in a white frame", AppIcons::Kind::Running, AppIcons::running, "white",
     "green", "white"},
    {"stopped: red dial in a white frame", AppIcons::Kind::Stopped, AppIcons::stopped, "white",
     "red", "white"},
};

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
    void iconsAreTheDrawing_data();
    void iconsAreTheDrawing();
    void iconsDifferAtEachSize_data();
    void iconsDifferAtEachSize();
    void eachIconIsBuiltOnce();
};

void TestAppIcons::drawnAtEachSize_data()
{
    QTest::addColumn<AppIcons::Kind>("kind");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QString>("dial");
    QTest::addColumn<QString>("hands");

    for (const IconRow& row : iconRows) {
        for (int size : drawnSizes) {
            QTest::addRow("%s, %d px", row.name, size)
                << row.kind << size << QString::fromLatin1(row.frame)
                << QString::fromLatin1(row.dial) << QString::fromLatin1(row.hands);
        }
    }
}

void TestAppIcons::drawnAtEachSize()
{
    QFETCH(AppIcons::Kind, kind);
    QFETCH(int, size);
    QFETCH(QString, frame);
    QFETCH(QString, dial);
    QFETCH(QString, hands);

    const QImage image = AppIcons::image(kind, size);
    QCOMPARE(image.size(), QSize(size, size));
    QCOMPARE(colourName(image.pixel(framePoint(size))), frame);
    QCOMPARE(colourName(image.pixel(dialPoint(size))), dial);
    QCOMPARE(colourName(image.pixel(handPoint(size))), hands);
    // The frame is square: its four corners carry the same colour.
    const int far = size - 1 - framePoint(size).x();
    const QPoint corners[] = {{far, framePoint(size).y()}, {framePoint(size).x(), far}, {far, far}};
    for (const QPoint& corner : corners)
        QCOMPARE(colourName(image.pixel(corner)), frame);
    // The frame's line reaches the edges, and its corners are rounded: at most partly
    // covered.
    QCOMPARE(colourName(image.pixel(size / 2, 0)), QStringLiteral("dark"));
    QCOMPARE(colourName(image.pixel(size - 1, size / 2)), QStringLiteral("dark"));
    QVERIFY(qAlpha(image.pixel(0, 0)) < 255);
    QVERIFY(qAlpha(image.pixel(size - 1, size - 1)) < 255);
}

void TestAppIcons::iconsAreTheDrawing_data()
{
    QTest::addColumn<AppIcons::Kind>("kind");
    QTest::addColumn<QIcon>("icon");
    for (const IconRow& row : iconRows)
        QTest::addRow("%s", row.name) << row.kind << row.icon();
}

void TestAppIcons::iconsAreTheDrawing()
{
    QFETCH(AppIcons::Kind, kind);
    QFETCH(QIcon, icon);

    // A size missing from the icon would be scaled from another one and still come out at
    // the asked size, so the drawn sizes are checked as well.
    QList<QSize> expected;
    for (int size : AppIcons::iconSizes())
        expected.append({size, size});
    QCOMPARE(icon.availableSizes(), expected);
    for (int size : AppIcons::iconSizes()) {
        const QImage shown =
            icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QVERIFY2(shown == AppIcons::image(kind, size), qPrintable(QString::number(size)));
    }
}

void TestAppIcons::iconsDifferAtEachSize_data()
{
    QTest::addColumn<int>("size");
    for (int size : drawnSizes)
        QTest::addRow("%d px", size) << size;
}

void TestAppIcons::iconsDifferAtEachSize()
{
    QFETCH(int, size);
    const QImage application = AppIcons::image(AppIcons::Kind::Application, size);
    const QImage running = AppIcons::image(AppIcons::Kind::Running, size);
    const QImage stopped = AppIcons::image(AppIcons::Kind::Stopped, size);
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
