// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

// The floor for start-up and memory: a bare Qt Widgets program that shows one empty window of
// the main window's client size and does nothing else.
//
// Diagnostic variants show where a real window's cost goes: with the argument "text" the
// window holds one label, so the font database loads as it must for any window with text;
// with "tray" it also shows a tray icon; with "timers" it starts ten 1000 ms precise timers
// that do nothing, 150 ms apart as the bench's clicks and commands start the program's, and
// then hides the window. bench_floor_linked
// is the same program linked to every Qt library the program links.
//
// With "rows" the window also holds the main window's ten rows: the same Qt widget classes
// with the same captions, in the design font, placed from the program's layout table, and
// nothing behind them. With "tick N" (after the others) the seconds box of the first row gets
// a new text and the events it causes, N times, inside bench_floor_ticks (for callgrind's
// --toggle-collect), after a warm-up; then the program ends. That box is the least a time
// box can be: an opaque widget that fills itself and draws its text from a laid-out copy, as
// the program's time boxes draw themselves while the user is not in them, and repaints
// nothing behind it.

#include "windows/Layout.h"

#include <QApplication>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStaticText>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

// One line of text on a filled background, each text laid out once.
class OpaqueBox : public QWidget
{
public:
    explicit OpaqueBox(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

    void setText(const QString& text)
    {
        if (text == m_text)
            return;
        m_text = text;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        auto found = m_laidOut.find(m_text);
        if (found == m_laidOut.end()) {
            QStaticText text(m_text);
            text.setTextFormat(Qt::PlainText);
            found = m_laidOut.insert(m_text, text);
        }
        QPainter painter(this);
        painter.fillRect(rect(), palette().brush(QPalette::Base));
        painter.setPen(palette().color(QPalette::Text));
        painter.drawStaticText(2, (height() - fontMetrics().height() + 1) / 2, *found);
    }

private:
    QString m_text;
    QHash<QString, QStaticText> m_laidOut;
};

template <class T> T* place(QWidget* row, const Layout::Control& control)
{
    auto* widget = new T(row);
    widget->setGeometry(control.place.pixels());
    return widget;
}

// The rows as the main window lays them out, filled as a board of ten stopped timers shows
// them: the boxes frameless, the labels sized to their captions. With ticking, the first
// row's seconds box is an OpaqueBox, which is returned.
OpaqueBox* addRows(QWidget* window, bool ticking)
{
    QFont font = window->font();
    font.setFamilies({QStringLiteral("Liberation Sans"), font.family()});
    font.setPixelSize(11);
    window->setFont(font);

    OpaqueBox* firstSeconds = nullptr;
    for (int slot = 0; slot < 10; ++slot) {
        auto* row = new QWidget(window);
        row->setGeometry(Layout::Row::place(slot).pixels());

        auto* title = place<QPlainTextEdit>(row, Layout::Row::titleBox);
        title->setFrameShape(QFrame::NoFrame);
        title->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        title->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        title->setPlainText(QStringLiteral("Timer %1").arg(slot + 1));

        for (const Layout::Control* control :
             {&Layout::Row::hoursBox, &Layout::Row::minutesBox, &Layout::Row::secondsBox,
              &Layout::Row::startTimeBox, &Layout::Row::stopTimeBox}) {
            if (ticking && slot == 0 && control == &Layout::Row::secondsBox) {
                firstSeconds = place<OpaqueBox>(row, *control);
                firstSeconds->setText(QStringLiteral("0"));
                continue;
            }
            auto* box = place<QLineEdit>(row, *control);
            box->setFrame(false);
            box->setTextMargins(0, 0, 0, 0);
            box->setText(QStringLiteral("0"));
        }
        for (const auto& [control, caption] : {std::pair{&Layout::Row::statusLabel, "Disenabled"},
                                               std::pair{&Layout::Row::dateLabel, "14 Mar 2011"}}) {
            auto* label = new QLabel(QLatin1String(caption), row);
            label->move(control->place.pixels().topLeft());
            label->adjustSize();
        }
        for (const auto& [control, caption] :
             {std::pair{&Layout::Row::startStopButton, "Start Timer"},
              std::pair{&Layout::Row::resetButton, "Reset"},
              std::pair{&Layout::Row::deleteButton, "Delete"},
              std::pair{&Layout::Row::noteButton, "Note"}}) {
            auto* button = place<QPushButton>(row, *control);
            button->setText(QLatin1String(caption));
            button->setAutoDefault(false);
        }
    }
    return firstSeconds;
}

void setSeconds(OpaqueBox* box, int k)
{
    box->setText(QString::number(k % 60));
    QCoreApplication::processEvents();
}

} // namespace

// What callgrind collects; the warm-up calls setSeconds directly.
extern "C" __attribute__((noinline)) void bench_floor_ticks(OpaqueBox* box, int ticks)
{
    for (int k = 0; k < ticks; ++k)
        setSeconds(box, k);
}

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Floor"));
    window.setFixedSize(668, 444);

    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.contains(QStringLiteral("text"))) {
        auto* label = new QLabel(QStringLiteral("Timer Title"), &window);
        label->adjustSize();
    }
    if (arguments.contains(QStringLiteral("tray"))) {
        QPixmap picture(32, 32);
        picture.fill(Qt::red);
        auto* tray = new QSystemTrayIcon(QIcon(picture), &app);
        tray->show();
    }
    OpaqueBox* ticked = nullptr;
    const qsizetype tick = arguments.indexOf(QStringLiteral("tick"));
    if (arguments.contains(QStringLiteral("rows")))
        ticked = addRows(&window, tick >= 0);

    if (arguments.contains(QStringLiteral("timers"))) {
        for (int i = 0; i < 10; ++i) {
            auto* timer = new QTimer(&app);
            timer->setInterval(1000);
            timer->setTimerType(Qt::PreciseTimer);
            QObject::connect(timer, &QTimer::timeout, &app, [] {});
            QTimer::singleShot(500 + 150 * i, Qt::PreciseTimer, timer, qOverload<>(&QTimer::start));
        }
        QTimer::singleShot(2000, &window, &QWidget::hide);
    }

    window.show();

    if (tick >= 0) {
        const int ticks = tick + 1 < arguments.size() ? arguments.at(tick + 1).toInt() : 0;
        if (!ticked || ticks <= 0) {
            std::fprintf(stderr, "bench_floor: \"tick N\" needs \"rows\" and N > 0\n");
            return 2;
        }
        QCoreApplication::processEvents();
        // The first ticks fill the caches (glyphs, layouts) that later ticks reuse.
        for (int k = 0; k < 30; ++k)
            setSeconds(ticked, k);
        bench_floor_ticks(ticked, ticks);
        std::printf("ticks %d\n", ticks);
        return 0;
    }
    return app.exec();
}
