// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

// Times saving and loading a full board (ten timers, ten notes) with the program's own
// storage classes, against copying the same bytes with plain file calls.
//
//   bench_storage DIRECTORY RUNS
//
// Prints one line per operation: "NAME MEDIAN_US P10_US P90_US", the operations of a run
// interleaved so that a slow moment of the disk hits them all alike.

#include "board/TimerBoard.h"
#include "storage/NoteStore.h"
#include "storage/TimersFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Reads in chunks of up to 64 KiB until read() returns zero or less. A file that cannot be opened
// gives an empty array, so the timed reads below count an empty result as a failure.
QByteArray readAll(const std::string& path)
{
    QByteArray bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return bytes;
    char buffer[65536];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, n);
    ::close(fd);
    return bytes;
}

// What a plain copy does: read the source, write the destination, close both.
bool plainCopy(const std::string& from, const std::string& to, bool sync)
{
    const QByteArray bytes = readAll(from);
    // O_TRUNC lets each run reuse the same destination, which is rewritten from empty every time.
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // A short write counts as a failure; the rest is not retried.
    bool ok = ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size();
    // fsync stands before "&& ok" so that it runs even after a failed write; close below follows
    // the same pattern, so the descriptor is released on either outcome.
    if (sync)
        ok = ::fsync(fd) == 0 && ok;
    return ::close(fd) == 0 && ok;
}

// The values depend only on i. Slot 1 gets hours "13", minutes "05", seconds "7" without padding,
// and start time "09:11:00".
TimerSlot fullSlot(int i)
{
    TimerSlot s;
    s.title = QStringLiteral("Client %1: weekly report and review").arg(i);
    s.hours = QStringLiteral("%1").arg(12 + i, 2, 10, QLatin1Char('0'));
    s.minutes = QStringLiteral("%1").arg(5 * i, 2, 10, QLatin1Char('0'));
    s.seconds = QString::number(7 * i);
    s.date = QStringLiteral("14 Mar 2011");
    s.startTime = QStringLiteral("09:%1:00").arg(10 + i);
    s.stopTime = QStringLiteral("17:%1:30").arg(10 + i);
    return s;
}

// The same i gives the same text, so rewriting a note during the runs leaves its size as it was
// measured beforehand.
QString note(int i)
{
    QString text;
    for (int line = 0; line < 12; ++line)
        text += QStringLiteral("Slot %1, line %2: called back, agreed the next steps.\n")
                    .arg(i)
                    .arg(line);
    return text;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_storage DIRECTORY RUNS\n");
        return 2;
    }
    const QString directory = QString::fromLocal8Bit(argv[1]);
    // atoi gives 0 for text that is no number; the floor of one run means every operation has at
    // least one sample to sort and index.
    const int runs = std::max(1, std::atoi(argv[2]));
    const std::string dir = QFile::encodeName(directory).toStdString();

    TimerBoard board;
    for (int i = 0; i < TimerBoard::SlotCount; ++i)
        board.loadSlot(i, fullSlot(i));
    TimersFile timers(directory);
    NoteStore notes(directory);
    // The timers file has to exist before the runs, because the copies, loads and plain reads all
    // take it as their source.
    if (!timers.save(board)) {
        std::fprintf(stderr, "bench_storage: cannot save: %s\n", qPrintable(timers.errorString()));
        return 1;
    }
    for (int i = 0; i < TimerBoard::SlotCount; ++i)
        notes.write(i, note(i));
    // The plain copies copy exactly the bytes the program wrote.
    const std::string timersPath = QFile::encodeName(timers.path()).toStdString();
    // The paths are worked out once here, so the timed copies and plain reads do not include
    // asking the store for them.
    std::vector<std::string> notePaths;
    for (int i = 0; i < TimerBoard::SlotCount; ++i)
        notePaths.push_back(QFile::encodeName(notes.path(i)).toStdString());
    // The result of mkdir is not checked: a directory left by an earlier run will do, and if there
    // is none, plainCopy fails and clears ok.
    const std::string copyDir = dir + "/copies";
    ::mkdir(copyDir.c_str(), 0755);
    std::size_t noteBytes = 0;
    for (const std::string& path : notePaths)
        noteBytes += static_cast<std::size_t>(readAll(path).size());

    // A board is made once in a run of the program, with its ten tick timers: only the load
    // into it is timed, so each load gets a board made beforehand.
    std::vector<std::unique_ptr<TimerBoard>> freshBoards;
    for (int run = 0; run < runs; ++run)
        freshBoards.push_back(std::make_unique<TimerBoard>());
    // Index of the next unused board. load_board runs once per run, so it matches the number of
    // boards made above.
    std::size_t loads = 0;

    // Each operation puts its own call before "&& ok", so the work is still done after an earlier
    // failure, and one failure keeps ok false to the end.
    bool ok = true;
    const std::vector<std::pair<std::string, std::function<void()>>> operations = {
        {"save_board", [&] { ok = timers.save(board) && ok; }},
        {"copy_board", [&] { ok = plainCopy(timersPath, copyDir + "/t.txt", false) && ok; }},
        {"copy_board_fsync", [&] { ok = plainCopy(timersPath, copyDir + "/t.txt", true) && ok; }},
        {"load_board",
         [&] {
             TimerBoard& loaded = *freshBoards.at(loads++);
             ok = timers.load(loaded) && loaded.lastIndex() == TimerBoard::SlotCount - 1 && ok;
         }},
        {"read_board", [&] { ok = readAll(timersPath).size() > 0 && ok; }},
        {"write_notes",
         [&] {
             // One sample covers all the slots, and includes building each text as well as writing
             // it.
             for (int i = 0; i < TimerBoard::SlotCount; ++i)
                 ok = notes.write(i, note(i)) && ok;
         }},
        {"copy_notes",
         [&] {
             for (int i = 0; i < TimerBoard::SlotCount; ++i)
                 ok = plainCopy(notePaths[i], copyDir + "/" + std::to_string(i), false) && ok;
         }},
        {"copy_notes_fsync",
         [&] {
             for (int i = 0; i < TimerBoard::SlotCount; ++i)
                 ok = plainCopy(notePaths[i], copyDir + "/" + std::to_string(i), true) && ok;
         }},
        {"read_notes",
         [&] {
             for (int i = 0; i < TimerBoard::SlotCount; ++i)
                 ok = notes.read(i).has_value() && ok;
         }},
        {"plain_read_notes",
         [&] {
             for (const std::string& path : notePaths)
                 ok = readAll(path).size() > 0 && ok;
         }},
    };

    // Keyed by operation name, so names must differ or their samples would be merged. Printing
    // follows the operations vector, not the map's sorted order.
    std::map<std::string, std::vector<double>> times;
    for (int run = 0; run < runs; ++run) {
        for (const auto& [name, operation] : operations) {
            const auto start = Clock::now();
            operation();
            times[name].push_back(
                std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
    }
    // A failure in any run withholds all the figures.
    if (!ok) {
        std::fprintf(stderr, "bench_storage: an operation failed\n");
        return 1;
    }

    std::printf("bytes board %lld notes %zu\n", static_cast<long long>(readAll(timersPath).size()),
                noteBytes);
    for (const auto& [name, operation] : operations) {
        std::vector<double>& t = times[name];
        std::sort(t.begin(), t.end());
        // The index is rounded down: with 10 samples, 0.9 gives 8.1 and so t[8], and 0.1 gives 0.9
        // and so t[0].
        const auto at = [&t](double q) {
            return t[static_cast<std::size_t>(q * static_cast<double>(t.size() - 1))];
        };
        // With 10 samples this averages t[4] and t[5]; with 5 both indexes are 2, the middle
        // sample.
        const double median = (t[(t.size() - 1) / 2] + t[t.size() / 2]) / 2;
        std::printf("%s %.1f %.1f %.1f\n", name.c_str(), median, at(0.1), at(0.9));
    }
    return 0;
}
