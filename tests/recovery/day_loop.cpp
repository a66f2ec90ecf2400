// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

// A working day under random use, on a clock of its own, until it is killed:
//   day_loop DIRECTORY SEED PHASE_FILE
// It starts the day (a recovery file left by the run before is restored: the answer is Yes),
// reports what it loaded, then runs steps of 100 ms of its clock: timers tick once a second
// each, and at random it starts and stops timers, edits titles, types into a note, closes
// the note and saves. Every step is reported once it is done; a recovery write may come
// before the report, so a kill may leave a state one step past the last report. While a
// record of the recovery file is being written, the first byte of PHASE_FILE is 1.
//
// Reports, one line each, unbuffered:
//   R whole n0..n9 l0..l9      the loaded board: whether the timers file reads whole, the
//                              seconds of each slot (-1 free) and each note file's length
//   S t n0..n9 slot length     a step at t ms: the seconds, the note being typed and its length

#include "day/DayQuestions.h"
#include "day/WorkingDay.h"
#include "storage/SettingsStore.h"
#include "storage/TimersFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

void report(const QByteArray& line)
{
    const QByteArray text = line + '\n';
    if (::write(STDOUT_FILENO, text.constData(), size_t(text.size())) != text.size())
        std::exit(3);
}

qint64 totalSeconds(const TimerSlot& s)
{
    if (s.title.isEmpty())
        return -1;
    return s.hours.toLongLong() * 3600 + s.minutes.toLongLong() * 60 + s.seconds.toLongLong();
}

// The text typed into a note: its first length letters, the same in every run. Long, so that
// a record takes a while to write and kills land in writes too.
QString typedText(int slot, qsizetype length)
{
    QString text(length, u' ');
    for (qsizetype i = 0; i < length; ++i)
        text[i] = QChar(u'a' + char16_t((i * 7 + slot) % 26));
    return text;
}

class SayYes : public DayQuestions
{
public:
    void tell(const QString& failure, std::function<void()>) override
    {
        std::fprintf(stderr, "day_loop: %s\n", qPrintable(failure));
        std::exit(4);
    }
    void closeDespiteFailedSave(const QString&, Then<bool> answered) override { answered(false); }
    void resetNoteToo(int, Then<bool> answered) override { answered(false); }
    void restoreRecovered(const QDateTime&, Then<bool> answered) override { answered(true); }
    void saveBeforeClosing(Then<CloseAnswer> answered) override { answered(CloseAnswer::Cancel); }
    bool isAsking() const override { return false; }
    void raiseQuestions() override {}
    void withdrawQuestions() override {}
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: day_loop DIRECTORY SEED PHASE_FILE\n");
        return 2;
    }
    const QString directory = QString::fromLocal8Bit(argv[1]);
    QRandomGenerator random(quint32(QByteArray(argv[2]).toUInt()));
    const int phaseFd = ::open(argv[3], O_RDWR);
    auto* phase = static_cast<volatile char*>(
        ::mmap(nullptr, 1, PROT_READ | PROT_WRITE, MAP_SHARED, phaseFd, 0));
    if (phaseFd < 0 || phase == MAP_FAILED)
        return 2;

    // The clock goes on from run to run, as a wall clock does.
    qint64 now = QDateTime::currentMSecsSinceEpoch();
    SettingsStore settings(QDir(directory).filePath(QStringLiteral("settings.conf")));
    WorkingDay day(directory, settings);
    SayYes yes;
    day.setQuestions(&yes);
    TimerBoard& board = day.board();
    board.setClock([&now] { return QDateTime::fromMSecsSinceEpoch(now); });
    day.recovery().setClock([&now] { return now; });
    day.recovery().file().setWritingHook([phase](bool writing) { *phase = writing ? 1 : 0; });
    day.startUp();

    TimerBoard saved;
    TimersFile timersFile(directory);
    const bool whole = timersFile.load(saved) || !QFile::exists(timersFile.path());
    QByteArray loaded = "R " + QByteArray::number(whole);
    for (int i = 0; i < TimerBoard::SlotCount; ++i)
        loaded += ' ' + QByteArray::number(totalSeconds(board.slot(i)));
    for (int i = 0; i < TimerBoard::SlotCount; ++i) {
        const std::optional<QString> note = day.notes().read(i);
        loaded += ' ' + QByteArray::number(note ? note->size() - 1 : -1);
    }
    report(loaded);

    std::array<qint64, TimerBoard::SlotCount> tickDue{};
    int typedSlot = -1;
    qsizetype typedLength = 0;
    for (int i = 0; i < 3; ++i) {
        if (board.slot(i).title.isEmpty())
            board.addTimer(QStringLiteral("Timer %1").arg(i));
    }
    for (qint64 step = 0;; ++step) {
        now += 100;
        // The ticks: each running timer once a second, at a phase of its own.
        for (int i = 0; i < TimerBoard::SlotCount; ++i) {
            if (board.slot(i).isRunning() && now >= tickDue[i]) {
                board.tick(i);
                tickDue[i] += 1000;
            }
        }
        const int action = int(random.bounded(100));
        const int slot = int(random.bounded(4));
        if (action < 8) {
            if (board.slot(slot).title.isEmpty())
                board.addTimer(QStringLiteral("Timer %1").arg(slot));
            board.toggleRun(slot);
            tickDue[slot] = now + 1000;
        } else if (action < 11 && !board.slot(slot).title.isEmpty()) {
            board.setText(slot, &TimerSlot::title,
                          QStringLiteral("Timer %1 %2").arg(slot).arg(step));
        } else if (action < 12) {
            day.save();
        } else if (action < 14 && typedSlot < 0) {
            // The Notes window opens on a long note, and typing goes on at its end.
            typedSlot = slot;
            typedLength = 50000 + random.bounded(50000);
            if (!day.notes().write(typedSlot, typedText(typedSlot, typedLength)))
                return 5;
        } else if (action < 15 && typedSlot >= 0) {
            // The Notes window's Close.
            if (!day.notes().write(typedSlot, typedText(typedSlot, typedLength)))
                return 5;
            day.setTypedNote(-1, nullptr);
            typedSlot = -1;
        }
        if (typedSlot >= 0) {
            typedLength += 1;
            day.setTypedNote(
                typedSlot, [typedSlot, &typedLength] { return typedText(typedSlot, typedLength); });
        }

        QByteArray line = "S " + QByteArray::number(now);
        for (int i = 0; i < TimerBoard::SlotCount; ++i)
            line += ' ' + QByteArray::number(totalSeconds(board.slot(i)));
        line += ' ' + QByteArray::number(typedSlot) + ' ' + QByteArray::number(typedLength);
        report(line);

        day.recovery().runDue();
        ::usleep(300);
    }
}
