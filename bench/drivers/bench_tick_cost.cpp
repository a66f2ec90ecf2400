// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

// The work of one tick, for callgrind: ticks ten slots in turn, TICKS times in all, inside one
// function that callgrind is told to collect (--toggle-collect=bench_ticks_board for MODE
// board, bench_ticks_window for the others).
//
//   bench_tick_cost PROGRAM_DIR MODE TICKS
//
// MODE board:  the tick alone, on a board with no window.
//      shown:  the tick on the main window's board, each followed by the events it causes:
//              the row update and the repaint of the shown window.
//      hidden: the same with the window hidden, as in the tray: the row update, no paint.
// PROGRAM_DIR holds a timers file with ten timers. Run it with QT_QPA_PLATFORM=offscreen.
//
//   bench_tick_cost PROGRAM_DIR live with|without
//
// The main window over a working day in real time, on a display, as the ten-empty-timers
// floor runs: ten timers added and started 150 ms apart, the window hidden after two
// seconds, then the event loop until the process is ended; with or without the recovery
// file. For callgrind_control's --zero and --dump over a period.

#include "day/WorkingDay.h"
#include "windows/BoardApplication.h"
#include "windows/MainWindow.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>

namespace {

void tickInTurn(TimerBoard& board, int ticks, bool processEvents)
{
    for (int k = 0; k < ticks; ++k) {
        board.tick(k % TimerBoard::SlotCount);
        if (processEvents)
            QCoreApplication::processEvents();
    }
}

} // namespace

// The two functions callgrind collects; the warm-up calls tickInTurn directly.
extern "C" {

__attribute__((noinline)) void bench_ticks_board(TimerBoard& board, int ticks)
{
    tickInTurn(board, ticks, false);
}

__attribute__((noinline)) void bench_ticks_window(TimerBoard& board, int ticks)
{
    tickInTurn(board, ticks, true);
}

} // extern "C"

namespace {

int runLive(WorkingDay& day, MainWindow& window, bool recovery)
{
    day.recovery().setEnabled(recovery);
    TimerBoard& board = day.board();
    for (int i = board.lastIndex() + 1; i < TimerBoard::SlotCount; ++i)
        day.addTimer(QStringLiteral("Timer %1").arg(i + 1));
    for (int i = 0; i < TimerBoard::SlotCount; ++i) {
        QTimer::singleShot(500 + 150 * i, Qt::PreciseTimer, &board, [&board, i] {
            if (!board.slot(i).ticking)
                board.toggleRun(i);
        });
    }
    QTimer::singleShot(2000, &window, &QWidget::hide);
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char* argv[])
{
    BoardApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_tick_cost PROGRAM_DIR board|shown|hidden TICKS\n"
                             "       bench_tick_cost PROGRAM_DIR live with|without\n");
        return 2;
    }
    const char* mode = argv[2];
    const int ticks = std::atoi(argv[3]);
    QApplication::setApplicationName(QStringLiteral("Tallywick"));
    QApplication::setQuitOnLastWindowClosed(false);

    SettingsStore settings;
    WorkingDay day(QString::fromLocal8Bit(argv[1]), settings);
    MainWindow window(day);
    window.startUp();
    if (std::strcmp(mode, "live") == 0)
        return runLive(day, window, std::strcmp(argv[3], "with") == 0);
    if (window.board().lastIndex() != TimerBoard::SlotCount - 1) {
        std::fprintf(stderr, "bench_tick_cost: the timers file does not hold ten timers\n");
        return 1;
    }
    // No focus, so no cursor blinks while the ticks are counted.
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus();
    if (std::strcmp(mode, "hidden") == 0)
        window.hide();
    QCoreApplication::processEvents();

    TimerBoard bare;
    for (int i = 0; i < TimerBoard::SlotCount; ++i)
        bare.loadSlot(i, window.board().slot(i));

    // The first ticks fill caches (glyphs, layouts) that later ticks reuse; they are not
    // counted.
    constexpr int WarmUp = 3 * TimerBoard::SlotCount;
    if (std::strcmp(mode, "board") == 0) {
        tickInTurn(bare, WarmUp, false);
        bench_ticks_board(bare, ticks);
    } else if (std::strcmp(mode, "shown") == 0 || std::strcmp(mode, "hidden") == 0) {
        tickInTurn(window.board(), WarmUp, true);
        bench_ticks_window(window.board(), ticks);
    } else {
        std::fprintf(stderr, "bench_tick_cost: unknown mode %s\n", mode);
        return 2;
    }
    std::printf("mode %s ticks %d\n", mode, ticks);
    return 0;
}
