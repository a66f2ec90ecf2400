// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

// Counts the ticks of ten running timers of the program's own working day, with no window
// at all (the board keeps its own time), against the monotonic clock.
//
//   bench_tick_accuracy PROGRAM_DIR SECONDS
//
// PROGRAM_DIR holds a timers file with ten timers at zero. All ten are started as their
// Start Timer buttons would start them; half a second after the last one has run SECONDS,
// each slot should have counted exactly SECONDS ticks. A 1000 ms precise timer that falls
// a whole interval behind skips the missed expiry, so every tick short is a tick lost. The
// lateness of each tick against its place on the one-second grid shows how close that came.
//
// Prints "key value..." lines: seconds, counted (per slot), lost, and lateness in ms.

#include "day/WorkingDay.h"

#include <QCoreApplication>
#include <QTimer>

#include <time.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace {

double nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

long long elapsedSeconds(const TimerSlot& s)
{
    return s.hours.toLongLong() * 3600 + s.minutes.toLongLong() * 60 + s.seconds.toLongLong();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_tick_accuracy PROGRAM_DIR SECONDS\n");
        return 2;
    }
    const int seconds = std::max(1, std::atoi(argv[2]));
    QCoreApplication::setApplicationName(QStringLiteral("Tallywick"));

    SettingsStore settings;
    WorkingDay day(QString::fromLocal8Bit(argv[1]), settings);
    day.startUp();
    TimerBoard& board = day.board();
    constexpr int Slots = TimerBoard::SlotCount;
    if (board.lastIndex() != Slots - 1) {
        std::fprintf(stderr, "bench_tick_accuracy: the timers file does not hold ten timers\n");
        return 1;
    }

    std::array<double, Slots> startedAt{};
    std::array<bool, Slots> started{};
    std::array<long long, Slots> countedBefore{};
    std::array<std::vector<double>, Slots> tickTimes;
    for (auto& times : tickTimes)
        times.reserve(static_cast<std::size_t>(seconds) + 16);
    QObject::connect(&board, &TimerBoard::slotChanged, &day, [&](int i) {
        if (started[i])
            tickTimes[i].push_back(nowMs());
    });

    int result = 0;
    // Start once the event loop runs, as clicks would.
    QTimer::singleShot(500, Qt::PreciseTimer, &day, [&] {
        for (int i = 0; i < Slots; ++i) {
            countedBefore[i] = elapsedSeconds(board.slot(i));
            board.toggleRun(i);
            startedAt[i] = nowMs();
            started[i] = true;
        }
        const double checkAt = startedAt[Slots - 1] + seconds * 1000.0 + 500.0;
        QTimer::singleShot(static_cast<int>(checkAt - nowMs()), Qt::PreciseTimer, &day, [&] {
            long long lost = 0;
            std::vector<double> lateness;
            std::printf("seconds %d\ncounted", seconds);
            for (int i = 0; i < Slots; ++i) {
                const long long counted = elapsedSeconds(board.slot(i)) - countedBefore[i];
                std::printf(" %lld", counted);
                lost += seconds - counted;
                for (std::size_t k = 0; k < tickTimes[i].size(); ++k)
                    lateness.push_back(tickTimes[i][k] -
                                       (startedAt[i] + 1000.0 * static_cast<double>(k + 1)));
                if (!board.slot(i).ticking)
                    result = 1;
            }
            std::sort(lateness.begin(), lateness.end());
            const auto at = [&lateness](double q) {
                return lateness.empty() ? 0.0
                                        : lateness[static_cast<std::size_t>(
                                              q * static_cast<double>(lateness.size() - 1))];
            };
            std::printf("\nlost %lld\nticks %zu\n", lost, lateness.size());
            std::printf("late_ms_min %.3f\nlate_ms_median %.3f\nlate_ms_p99 %.3f\n"
                        "late_ms_max %.3f\n",
                        at(0), at(0.5), at(0.99), at(1));
            std::fflush(stdout);
            QCoreApplication::exit(result);
        });
    });
    return app.exec();
}
