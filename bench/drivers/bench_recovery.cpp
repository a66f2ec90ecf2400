// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

// The recovery file in the program's own classes: the main window over a working day, with
// the offscreen platform.
//
//   bench_recovery cpu with|without SECONDS DIR
//       Ten running timers, the window hidden as in the tray, for SECONDS; prints the process's
//       CPU seconds, the ticks counted, and the recovery file's writes and flushes. "without"
//       switches the recovery file off: the same board as before it existed. Under callgrind
//       the counts are zeroed as the period begins and dumped ("period") as it ends.
//   bench_recovery run DIR
//       One running timer until killed; prints "T n" (unbuffered) after each of its ticks with
//       the seconds counted. Each time the recovery file is on disk it is copied whole to
//       DIR/flushed/.Tallywick.recovery: what a power cut would leave.

#include "day/WorkingDay.h"
#include "storage/SettingsStore.h"
#include "windows/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <cstring>

#include <ctime>
#include <unistd.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(what)
#endif

namespace {

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

qint64 totalSeconds(const TimerSlot& s)
{
    return s.hours.toLongLong() * 3600 + s.minutes.toLongLong() * 60 + s.seconds.toLongLong();
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tallywick"));
    QApplication::setQuitOnLastWindowClosed(false);
    const bool cpu = argc == 5 && std::strcmp(argv[1], "cpu") == 0;
    const bool run = argc == 3 && std::strcmp(argv[1], "run") == 0;
    if (!cpu && !run) {
        std::fprintf(stderr, "usage: bench_recovery cpu with|without SECONDS DIR\n"
                             "       bench_recovery run DIR\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[cpu ? 4 : 2]);
    SettingsStore settings(QDir(dir).filePath(QStringLiteral("settings.conf")));
    WorkingDay day(dir, settings);
    MainWindow window(day);
    window.startUp();
    TimerBoard& board = day.board();
    RecoveryWriter& recovery = day.recovery();

    if (run) {
        const QString flushed = QDir(dir).filePath(QStringLiteral("flushed"));
        QDir().mkpath(flushed);
        recovery.file().setFlushedHook([&recovery, flushed] {
            const QString part = flushed + QStringLiteral("/part");
            QFile::remove(part);
            QFile::copy(recovery.file().path(), part);
            ::rename(
                QFile::encodeName(part).constData(),
                QFile::encodeName(flushed + QStringLiteral("/.Tallywick.recovery")).constData());
        });
        QObject::connect(&board, &TimerBoard::ticked, [&board](int slot) {
            const QByteArray line = "T " + QByteArray::number(board.countedSeconds(slot)) + '\n';
            if (::write(STDOUT_FILENO, line.constData(), size_t(line.size())) != line.size())
                std::exit(3);
        });
        board.toggleRun(board.addTimer(QStringLiteral("Report")));
        return app.exec();
    }

    recovery.setEnabled(std::strcmp(argv[2], "with") == 0);
    int writes = 0;
    int flushes = 0;
    double inWrites = 0;
    double writeBegan = 0;
    recovery.file().setWritingHook([&](bool starting) {
        writes += starting ? 1 : 0;
        if (starting)
            writeBegan = cpuSeconds();
        else
            inWrites += cpuSeconds() - writeBegan;
    });
    recovery.file().setFlushedHook([&flushes] { ++flushes; });
    for (int i = 0; i < TimerBoard::SlotCount; ++i)
        board.toggleRun(board.addTimer(QStringLiteral("Timer %1").arg(i)));
    window.hideCommand();
    window.hide();
    // The period begins once the file is made again after Hide's save: from then on it is
    // rewritten in place for as long as the timers run.
    QTimer::singleShot(2000, &app, &QCoreApplication::quit);
    app.exec();
    const double before = cpuSeconds();
    const qint64 ticksBefore = totalSeconds(board.slot(0));
    writes = 0;
    flushes = 0;
    inWrites = 0;
    CALLGRIND_ZERO_STATS;
    QTimer::singleShot(std::atoi(argv[3]) * 1000, &app, &QCoreApplication::quit);
    app.exec();
    CALLGRIND_DUMP_STATS_AT("period");
    std::printf("cpu %.6f\nwrites %d\nflushes %d\nticked %lld\nin_writes %.6f\n",
                cpuSeconds() - before, writes, flushes, totalSeconds(board.slot(0)) - ticksBefore,
                inWrites);
    return 0;
}
