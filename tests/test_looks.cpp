// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "MainWindowFixture.h"
#include "Screenshots.h"

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QPalette>
#include <QStyle>
#include <QTest>

#include <cmath>

// The row's boxes and labels stay readable whatever the palette: their text and their
// background come from roles that belong together, also when the palette changes while
// the window is shown.
class TestLooks : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void readableRows_data();
    void readableRows();
    void focusShows_data();
    void focusShows();
};

namespace {

// Starts from the style's standard palette, so roles not set here keep their usual colours.
// Setting a role without a colour group sets it for the active, inactive and disabled groups
// alike, so a lookup by role gives the same colour whatever state the widget is in.
QPalette withColours(const QColor& window, const QColor& windowText, const QColor& base,
                     const QColor& text, const QColor& button, const QColor& buttonText)
{
    QPalette palette = QApplication::style()->standardPalette();
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, windowText);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, button);
    palette.setColor(QPalette::ButtonText, buttonText);
    palette.setColor(QPalette::Highlight, QColor(42, 130, 218));
    palette.setColor(QPalette::HighlightedText, Qt::black);
    return palette;
}

// As the dark themes of the desktops have it.
QPalette darkPalette()
{
    // Window and Button share one grey here, so this palette tells only Base from the other two;
    // darkButtonsPalette() is the one that tells all three apart.
    return withColours(QColor(53, 53, 53), Qt::white, QColor(25, 25, 25), Qt::white,
                       QColor(53, 53, 53), Qt::white);
}

// A light theme whose buttons are dark: text meant for a text box's white is black, and
// black on the button face cannot be read.
QPalette darkButtonsPalette()
{
    // Black on this button face has a contrast of about 1.9, far below the 4.5 that readableRows()
    // asks for, while the button text given here reaches about 9.6.
    return withColours(QColor(239, 239, 239), Qt::black, Qt::white, Qt::black, QColor(60, 60, 70),
                       QColor(240, 240, 240));
}

// Relative luminance as WCAG defines it, from 0 for black to 1 for white. The weights add up to 1,
// and alpha is ignored.
double luminance(QRgb rgb)
{
    // Undoes the sRGB curve, so that the weights apply to linear light: 128 becomes about 0.216,
    // not 0.5. Values up to 10 take the straight part near black.
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) +
           0.0722 * channel(qBlue(rgb));
}

// The contrast ratio of the two colours, from 1 (the same) to 21 (black and white).
double contrast(QRgb a, QRgb b)
{
    // The lighter colour goes on top, so the order of the arguments does not matter. The 0.05
    // keeps black from dividing by zero: white on black is 1.05 / 0.05 = 21.
    const double la = luminance(a);
    const double lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

struct Colours
{
    // The colour that the most pixels have.
    QRgb background = 0;
    // The text's colour: of all the pixels, the one that stands out most.
    QRgb text = 0;
};

// Finds both colours from the pixels alone: the most frequent one is the background, then the one
// with the highest contrast to it is the text. Smoothed glyph edges are blends of the two and so
// lose to the full text colour. The rectangle is in image pixels and must lie inside the image.
Colours coloursIn(const QImage& image, const QRect& rect)
{
    QHash<QRgb, int> counts;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        // Alpha is forced to opaque so that the keys compare equal to QColor::rgb(), which is
        // opaque too.
        for (int x = rect.left(); x <= rect.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000];
    }
    Colours colours;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            colours.background = it.key();
        }
    }
    // Contrast is at least 1, so even a patch of a single colour sets the text, to the background
    // itself. The ratio is then 1 and the readability check fails.
    double best = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double c = contrast(it.key(), colours.background);
        if (c > best) {
            best = c;
            colours.text = it.key();
        }
    }
    return colours;
}

} // namespace

void TestLooks::cleanup()
{
    // Qt Test runs this after each data row, also a failed one. The palette belongs to the whole
    // application and would otherwise carry over into the next row.
    QApplication::setPalette(QApplication::style()->standardPalette());
}

void TestLooks::readableRows_data()
{
    QTest::addColumn<QPalette>("palette");
    QTest::addColumn<bool>("whileShown");

    QTest::newRow("the standard light palette")
        << QApplication::style()->standardPalette() << false;
    QTest::newRow("a dark palette from the start") << darkPalette() << false;
    QTest::newRow("a dark palette switched to while shown") << darkPalette() << true;
    QTest::newRow("dark buttons from the start") << darkButtonsPalette() << false;
    QTest::newRow("dark buttons switched to while shown") << darkButtonsPalette() << true;
}

void TestLooks::readableRows()
{
    QFETCH(QPalette, palette);
    QFETCH(bool, whileShown);

    // Set before the fixture builds the window, so the widgets are created under this palette; the
    // other rows make them follow a change.
    if (!whileShown)
        QApplication::setPalette(palette);
    MainWindowFixture w;
    QVERIFY(w.isValid());
    MainWindow& window = w.start();
    window.board().addTimer(QStringLiteral("Report"));
    window.board().addTimer(QStringLiteral("Review"));
    window.board().toggleRun(0);
    if (whileShown) {
        // As a desktop changing its theme does: the windows hear of it through the event loop.
        QApplication::setPalette(palette);
        // Grabbing before the window has taken over the new palette would picture the old colours.
        QTRY_COMPARE(window.palette().color(QPalette::Button), palette.color(QPalette::Button));
    }
    const Row row = w.row(0);
    QVERIFY(row.complete());

    const QPixmap picture = window.grab();
    Screenshots::save(picture, Screenshots::currentName());
    const QImage image = picture.toImage();
    const qreal scale = picture.devicePixelRatio();
    // Widget geometry is in logical pixels, the grabbed image in device pixels. At a ratio of 1.5,
    // a widget at (10, 20) of 100 by 30 is found at (15, 30), 150 by 45.
    const auto placeOf = [&](const QWidget* widget) {
        const QRect rect(widget->mapTo(&window, QPoint(0, 0)), widget->size());
        return QRect((QRectF(rect).topLeft() * scale).toPoint(),
                     (QSizeF(rect.size()) * scale).toSize());
    };

    struct Shown
    {
        const QWidget* widget;
        QPalette::ColorRole backgroundRole;
    };
    // The title is measured on its viewport, where the text is painted, without the frame around
    // it.
    const Shown shown[] = {
        {row.title->viewport(), QPalette::Button},
        {row.hours, QPalette::Button},
        {row.minutes, QPalette::Button},
        {row.seconds, QPalette::Button},
        {row.startTime, QPalette::Button},
        {row.stopTime, QPalette::Button},
        {row.status, QPalette::Window},
        {row.date, QPalette::Window},
    };
    for (const Shown& s : shown) {
        // The viewport is an inner widget of the text box, so a failure names the box instead.
        const QString name =
            s.widget == row.title->viewport() ? row.title->objectName() : s.widget->objectName();
        const Colours colours = coloursIn(image, placeOf(s.widget));
        QVERIFY2(colours.background == palette.color(s.backgroundRole).rgb(),
                 qPrintable(QStringLiteral("%1 has the background %2, not %3")
                                .arg(name, QColor(colours.background).name(),
                                     palette.color(s.backgroundRole).name())));
        const double ratio = contrast(colours.text, colours.background);
        // 4.5 is the WCAG AA minimum for text of normal size.
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1: text %2 on %3, contrast %4")
                                              .arg(name, QColor(colours.text).name(),
                                                   QColor(colours.background).name())
                                              .arg(ratio)));
    }
}

void TestLooks::focusShows_data()
{
    QTest::addColumn<QPalette>("palette");
    QTest::newRow("the standard light palette") << QApplication::style()->standardPalette();
    QTest::newRow("a dark palette") << darkPalette();
    QTest::newRow("dark buttons") << darkButtonsPalette();
}

// Every control that takes focus shows it: on each side of the control, a pixel from just
// outside its edge to two pixels in changes, with a contrast of at least 3:1 to what was there.
void TestLooks::focusShows()
{
    QFETCH(QPalette, palette);
    QApplication::setPalette(palette);
    MainWindowFixture w;
    QVERIFY(w.isValid());
    MainWindow& main = w.start();
    main.board().addTimer(QStringLiteral("Report"));
    main.board().addTimer(QStringLiteral("Review"));

    // The controls of the window that show no focus.
    const auto faintIn = [](QWidget* window) {
        // Keyboard focus goes to a widget only in the active window. If activation fails, the
        // returned entry fails the test instead of letting it pass with nothing looked at.
        QApplication::setActiveWindow(window);
        if (!QTest::qWaitForWindowActive(window))
            return QStringList{QStringLiteral("(the window did not become active)")};
        QStringList faint;
        for (QWidget* control : window->findChildren<QWidget*>()) {
            // Controls that Tab cannot reach, and hidden or disabled ones, are left out.
            if (!(control->focusPolicy() & Qt::TabFocus) || !control->isVisible() ||
                !control->isEnabled())
                continue;
            // The first picture must show no focus at all. A control that already had it would
            // look the same in both pictures and be listed as faint.
            if (QWidget* focused = QApplication::focusWidget())
                focused->clearFocus();
            const QPixmap unfocused = window->grab();
            control->setFocus();
            const QImage before = unfocused.toImage();
            const QImage after = window->grab().toImage();
            const qreal scale = unfocused.devicePixelRatio();
            const QRect place(control->mapTo(window, QPoint()), control->size());
            const auto changed = [&](QPoint p) {
                p = (QPointF(p) * scale).toPoint();
                // A point outside the picture counts as unchanged, so at the window's very edge
                // the two points further in have to show the focus.
                return before.valid(p) && contrast(before.pixel(p), after.pixel(p)) >= 3.0;
            };
            // Per side, from just outside the edge to two pixels in: the focus is seen there.
            const QPoint middle = place.center();
            const std::pair<QPoint, QPoint> sides[] = {
                {{place.left(), middle.y()}, {1, 0}},
                {{place.right(), middle.y()}, {-1, 0}},
                {{middle.x(), place.top()}, {0, 1}},
                {{middle.x(), place.bottom()}, {0, -1}},
            };
            for (const auto& [edge, inwards] : sides) {
                // For a left edge at x = 10 these are x = 9, 10 and 11. One side without a change
                // is enough to list the control, and the break lists it only once.
                if (!changed(edge - inwards) && !changed(edge) && !changed(edge + inwards)) {
                    faint << window->objectName() + u'/' + control->objectName();
                    break;
                }
            }
        }
        return faint;
    };

    QStringList faint = faintIn(&main);
    // Both side windows are opened by their buttons after the main window has been examined, then
    // found by object name among the visible top-level windows.
    QTest::mouseClick(w.row(0).note, Qt::LeftButton);
    QTest::mouseClick(w.find<QPushButton>(QStringLiteral("saveAsButton")), Qt::LeftButton);
    for (const char* name : {"notesWindow", "saveAsWindow"}) {
        QWidget* side = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() == QLatin1String(name) && top->isVisible())
                side = top;
        }
        QVERIFY2(side, name);
        faint << faintIn(side);
        side->close();
    }
    // Checked once at the end, so one failure names the faint controls of all three windows.
    QVERIFY2(faint.isEmpty(), qPrintable(faint.join(QStringLiteral(", "))));
}

QTEST_MAIN(TestLooks)
#include "test_looks.moc"
