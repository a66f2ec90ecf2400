// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

// Times a report of this week from history files of growing length, made of a hundred
// runs a day up to today, against reading the same bytes with plain read() calls, and a
// report of the whole file by month (every line read).
//
//   bench_history [--keep] DIRECTORY RUNS LINES...
//
// --keep leaves the files in DIRECTORY/LINES/ for the command's own timing.
// Prints per length: "lines_N BYTES", "first_N US" (the first report, which reads every line
// and makes the index), then "week_N MEDIAN_US P10_US P90_US", "all_N ...", "read_N ...",
// the three of a run interleaved so that a slow moment hits them alike.

#include "app/commands/ReportCommand.h"
#include "history/HistoryCsv.h"
#include "history/HistoryFile.h"
#include "storage/ProgramNames.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const QStringList Titles{QStringLiteral("Report"),          QStringLiteral("Mail"),
                         QStringLiteral("Meeting, weekly"), QStringLiteral("Review \"A\""),
                         QStringLiteral("Support"),         QString(),
                         QStringLiteral("Planning"),        QStringLiteral("Reading")};

// A hundred runs a day, each a few minutes, the last day being today.
bool writeHistory(const QString& directory, qint64 lines)
{
    QDir().mkpath(directory);
    QFile file(HistoryFile(directory).path());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray block = HistoryCsv::header();
    const qint64 days = (lines + 99) / 100;
    const QDate first = QDate::currentDate().addDays(-(days - 1));
    qint64 written = 0;
    for (qint64 d = 0; d < days && written < lines; ++d) {
        const QDateTime morning(first.addDays(d), QTime(8, 0, 0));
        for (int r = 0; r < 100 && written < lines; ++r, ++written) {
            const QDateTime start = morning.addSecs(r * 300);
            const qint64 seconds = 60 + (written * 37) % 240;
            block += HistoryCsv::line(HistoryRecord::run(int(written % 10),
                                                         Titles[int(written % Titles.size())],
                                                         start, start.addSecs(seconds), seconds));
        }
        if (block.size() > (1 << 20)) {
            if (file.write(block) != block.size())
                return false;
            block.clear();
        }
    }
    return file.write(block) == block.size() && file.flush();
}

qint64 plainRead(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    static char buffer[1 << 16];
    qint64 total = 0;
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        total += n;
    ::close(fd);
    return total;
}

struct Figures
{
    std::vector<double> samples;
    void print(const char* name, qint64 lines)
    {
        std::sort(samples.begin(), samples.end());
        const auto at = [this](double q) {
            return samples[size_t(q * double(samples.size() - 1))];
        };
        std::printf("%s_%lld %.1f %.1f %.1f\n", name, static_cast<long long>(lines), at(0.5),
                    at(0.1), at(0.9));
    }
};

double timed(const std::function<void()>& work)
{
    const auto begin = Clock::now();
    work();
    return std::chrono::duration<double, std::micro>(Clock::now() - begin).count();
}

} // namespace

int main(int argc, char* argv[])
{
    const bool keep = argc > 1 && std::strcmp(argv[1], "--keep") == 0;
    const int first = keep ? 2 : 1;
    if (argc < first + 3) {
        std::fprintf(stderr, "usage: bench_history [--keep] DIRECTORY RUNS LINES...\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[first]);
    const int runs = std::atoi(argv[first + 1]);
    const QDate today = QDate::currentDate();
    for (int a = first + 2; a < argc; ++a) {
        const qint64 lines = std::atoll(argv[a]);
        const QString directory = QDir(root).filePath(QString::number(lines));
        if (!writeHistory(directory, lines)) {
            std::fprintf(stderr, "bench_history: cannot write %s\n", qPrintable(directory));
            return 1;
        }
        const QString path = HistoryFile(directory).path();
        std::printf("lines_%lld %lld\n", static_cast<long long>(lines),
                    static_cast<long long>(QFileInfo(path).size()));

        QString error;
        const HistoryReport::Period week = *ReportCommand::period({}, today, Qt::Monday, &error);
        HistoryReport::Period all = week;
        all.from = today.addYears(-20);
        all.to = today;
        all.by = HistoryReport::Grouping::Month;
        Figures weekly, whole, read, firstPass;
        QString output;
        // The first report reads every line and makes the index the later ones use.
        bool ok = true;
        firstPass.samples.push_back(timed([&] {
            ok &= ReportCommand::write(week, ControlRequest::Format::Text, directory, {}, &output,
                                       &error);
        }));
        for (int r = 0; r < runs; ++r) {
            weekly.samples.push_back(timed([&] {
                ok &= ReportCommand::write(week, ControlRequest::Format::Text, directory, {},
                                           &output, &error);
            }));
            whole.samples.push_back(timed([&] {
                ok &= ReportCommand::write(all, ControlRequest::Format::Text, directory, {},
                                           &output, &error);
            }));
            read.samples.push_back(timed([&] { ok &= plainRead(path) > 0; }));
        }
        if (!ok) {
            std::fprintf(stderr, "bench_history: %s\n", qPrintable(error));
            return 1;
        }
        firstPass.print("first", lines);
        weekly.print("week", lines);
        whole.print("all", lines);
        read.print("read", lines);
        if (!keep) {
            QFile::remove(path);
            QFile::remove(QDir(directory).filePath(ProgramNames::historyIndexFileName()));
        }
    }
    return 0;
}
