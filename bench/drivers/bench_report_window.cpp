// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

// Times the Report window on a history the bench has written (bench_history --keep): the
// main window's start-up beside it, the window's opening and its switching between periods
// (each until all of it is painted), and the memory it adds; then a report of the whole calendar,
// its time and peak memory. Runs on the offscreen platform.
//
//   bench_report_window DATA_DIRECTORY RUNS
//
// Prints "startup MEDIAN_US", "open MEDIAN_US P90_US", "switch MEDIAN_US P90_US",
// "window_rss_kib KIB", then "calendar_us US", "calendar_peak_kib KIB", "calendar_rows N"
// and "calendar_svg_us US" for the chart of it, which is refused.

#include "app/commands/ReportCommand.h"
#include "day/WorkingDay.h"
#include "storage/SettingsStore.h"
#include "windows/MainWindow.h"
#include "windows/ReportWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double timed(const std::function<void()>& work)
{
    const auto begin = Clock::now();
    work();
    return std::chrono::duration<double, std::micro>(Clock::now() - begin).count();
}

// A line of /proc/self/status in KiB: VmRSS now, VmHWM the most so far.
long statusKib(const char* name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(name))
            return line.mid(int(qstrlen(name))).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Clears VmHWM, so that it says the peak of what follows.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

void print(const char* name, std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    std::printf("%s %.1f %.1f\n", name, samples[samples.size() / 2],
                samples[size_t(0.9 * double(samples.size() - 1))]);
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_report_window DATA_DIRECTORY RUNS\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const QString dir = QString::fromLocal8Bit(argv[1]);
    const int runs = std::max(1, std::atoi(argv[2]));
    QTemporaryDir settingsDir;
    SettingsStore settings(QDir(settingsDir.path()).filePath(QStringLiteral("settings.conf")));

    // 1. The main window's start-up, a fresh day and window each time, as at login.
    std::vector<double> startups;
    for (int r = 0; r < runs; ++r) {
        WorkingDay day(dir, settings);
        MainWindow window(day);
        // grab() paints every control, as the first expose would.
        startups.push_back(timed([&] {
            window.startUp();
            QApplication::processEvents();
            window.grab();
        }));
        day.closeWithoutAsking();
    }
    print("startup", startups);

    // 2. The Report window: opened anew each time (the history's index is made already),
    // then stepped back and forth through the weeks, each step painted.
    WorkingDay day(dir, settings);
    MainWindow window(day);
    window.startUp();
    QApplication::processEvents();
    const long before = statusKib("VmRSS:");
    std::vector<double> opens;
    std::vector<double> switches;
    for (int r = 0; r < runs; ++r) {
        delete window.reportWindow();
        opens.push_back(timed([&] {
            window.reportCommand();
            QApplication::processEvents();
            window.reportWindow()->grab();
        }));
    }
    ReportWindow* report = window.reportWindow();
    for (int r = 0; r < runs; ++r) {
        for (const char* name : {"previousButton", "nextButton"}) {
            auto* step = report->findChild<QPushButton*>(QLatin1String(name));
            switches.push_back(timed([&] {
                step->click();
                report->grab();
            }));
        }
    }
    print("open", opens);
    print("switch", switches);
    std::printf("window_rss_kib %ld\n", statusKib("VmRSS:") - before);
    day.closeWithoutAsking();

    // 3. The whole calendar by day, as a text report: the memory it takes is that of its
    // output, not of its 3,650,000 days.
    HistoryReport::Period calendar{QDate(1, 1, 1), QDate(9999, 12, 31),
                                   HistoryReport::Grouping::Day, Qt::Monday};
    QString output;
    QString error;
    resetPeak();
    const long rssBefore = statusKib("VmRSS:");
    const double calendarUs = timed([&] {
        if (!ReportCommand::write(calendar, ControlRequest::Format::Text, dir, {}, &output, &error))
            std::fprintf(stderr, "bench_report_window: %s\n", qPrintable(error));
    });
    std::printf("calendar_us %.1f\n", calendarUs);
    std::printf("calendar_peak_kib %ld\n", statusKib("VmHWM:") - rssBefore);
    std::printf("calendar_rows %lld\n", static_cast<long long>(output.count(u'\n')));
    output.clear();
    const double svgUs = timed([&] {
        ReportCommand::write(calendar, ControlRequest::Format::Svg, dir, {}, &output, &error);
    });
    std::printf("calendar_svg_us %.1f\n", svgUs);
    return 0;
}
