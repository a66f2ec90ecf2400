// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "RecoveryState.h"

#include "LineReader.h"
#include "ProgramNames.h"
#include "RecoveryFile.h"
#include "board/LocaleTexts.h"

#include <QDir>
#include <QtEndian>

#include <cstring>
#include <type_traits>

namespace {

// 2: each slot's run in progress.
constexpr quint64 FormatVersion = 2;

// The bytes of the timer's line in the timers file, near enough: a line break is written as
// a run of 21 spaces there.
qint64 lineSize(const RecoveryState::Timer& t)
{
    qint64 size = 8 * 2;
    // Counts UTF-8 bytes, not UTF-16 units. A line break is one of those bytes already, so 20 more
    // make up its 21 spaces: the title "a", LF, "b" adds 3 + 20 = 23. CR and LF are counted apart,
    // so a CR LF pair adds 42.
    for (const QString* text :
         {&t.title, &t.hours, &t.minutes, &t.seconds, &t.date, &t.startTime, &t.stopTime})
        size += QStringView(*text).toUtf8().size() + 20 * (text->count(u'\n') + text->count(u'\r'));
    return size;
}

} // namespace

// Takes a snapshot of the board and of the note being edited. What it leaves out matters as much
// as what it copies, since decode() refuses a state with texts in an untitled slot or with note
// text but no note slot.
RecoveryState RecoveryState::fromBoard(const TimerBoard& board, int noteSlot,
                                       const QString& noteText)
{
    RecoveryState state;
    state.when = board.now();
    for (int i = 0; i < TimerBoard::SlotCount; ++i) {
        const TimerSlot& s = board.slot(i);
        Timer& t = state.timers.at(i);
        // A slot without a title is a free line in the timers file: nothing else of it is kept.
        if (s.title.isEmpty())
            continue;
        t = {s.title, s.hours,     s.minutes,  s.seconds,
             s.date,  s.startTime, s.stopTime, s.isRunning()};
        // Without a run in progress the run fields keep their defaults; decode() takes a slot that
        // is not ticking only when its start and seconds are both 0.
        if (const std::optional<TimerBoard::Run> run = board.runInProgress(i)) {
            t.ticking = true;
            t.runStartMs = run->started.toMSecsSinceEpoch();
            t.runSeconds = run->seconds;
        }
    }
    state.noteSlot = noteSlot;
    // A negative slot means no note is being edited, and its text is dropped to match.
    state.noteText = noteSlot >= 0 ? noteText : QString();
    return state;
}

// Loads the kept timers into the board and returns the slots whose line would be longer than
// LineReader::LargestShownText. Those slots are marked reusable just as the untitled ones are, so
// the returned list is the caller's only sign that a timer was left out.
QList<int> RecoveryState::applyTo(TimerBoard& board) const
{
    QList<int> leftOut;
    for (int i = 0; i < TimerBoard::SlotCount; ++i) {
        const Timer& t = timers.at(i);
        const bool tooLong = lineSize(t) > LineReader::LargestShownText;
        if (tooLong)
            leftOut << i;
        if (t.title.isEmpty() || tooLong) {
            board.markReusable(i);
            continue;
        }
        TimerSlot loaded;
        loaded.title = t.title;
        loaded.hours = t.hours;
        loaded.minutes = t.minutes;
        loaded.seconds = t.seconds;
        loaded.date = t.date;
        loaded.startTime = t.startTime;
        // A timer that was running had no final stop time, so it gets the moment of the snapshot,
        // which addTicks() may have moved forward.
        loaded.stopTime = t.running ? timeOfDayText(when) : t.stopTime;
        board.loadSlot(i, loaded);
    }
    return leftOut;
}

// The limit is in bytes, so the text is measured as UTF-8: an "é" is one UTF-16 unit but two
// bytes.
bool RecoveryState::noteFits() const
{
    return QStringView(noteText).toUtf8().size() <= LineReader::LargestShownText;
}

// Each run that was counting, ended at the last moment known. The end and the seconds are the
// later ones when load() could add the field's ticks.
QList<RecoveryState::InterruptedRun> RecoveryState::interruptedRuns() const
{
    QList<InterruptedRun> runs;
    for (int i = 0; i < TimerBoard::SlotCount; ++i) {
        const Timer& t = timers.at(i);
        if (t.ticking)
            runs.append(
                {i, {QDateTime::fromMSecsSinceEpoch(t.runStartMs), when, t.runSeconds, t.title}});
    }
    return runs;
}

std::optional<RecoveryState> RecoveryState::load(const QString& directory, QString* errorString)
{
    QByteArray field;
    const std::optional<QByteArray> bytes = RecoveryFile::read(
        QDir(directory).filePath(ProgramNames::recoveryFileName()), errorString, &field);
    if (!bytes)
        return std::nullopt;
    // Stays 0 when the payload is too short to hold a version and a time, and the message below
    // then names version 0.
    quint64 version = 0;
    std::optional<RecoveryState> state = decode(*bytes, &version);
    // A damaged field costs the seconds since the state was kept, not the state.
    if (state && !field.isEmpty())
        state->addTicks(field);
    // A failed read has returned above with its own message, so this one covers only a whole
    // record that decode() refused.
    if (!state && errorString)
        *errorString = version == FormatVersion
                           ? QStringLiteral("Its record is not a board.")
                           : QStringLiteral("Its record is of format version %1; this Tallywick "
                                            "reads version %2.")
                                 .arg(version)
                                 .arg(FormatVersion);
    return state;
}

QByteArray RecoveryState::encodeTicks(qint64 whenMs, const Ticks& ticks)
{
    QByteArray bytes(RecoveryFile::FieldSize, '\0');
    encodeTicks(whenMs, ticks, bytes.data());
    return bytes;
}

// The layout is the time in 8 bytes, then a 4-byte count per slot: for ten slots 8 + 4 * 10 = 48
// bytes, which is RecoveryFile::FieldSize. The caller's buffer must have room for all of it.
void RecoveryState::encodeTicks(qint64 whenMs, const Ticks& ticks, char* field)
{
    qToLittleEndian<qint64>(whenMs, field);
    for (int i = 0; i < TimerBoard::SlotCount; ++i)
        qToLittleEndian<quint32>(ticks[size_t(i)], field + 8 + 4 * i);
}

// Brings the state forward by the ticks counted since its record was written. Every count is
// checked before anything is changed, so a refused field leaves the state as it was.
bool RecoveryState::addTicks(const QByteArray& field)
{
    if (field.size() != RecoveryFile::FieldSize)
        return false;
    Ticks ticks{};
    for (int i = 0; i < TimerBoard::SlotCount; ++i) {
        ticks.at(i) = qFromLittleEndian<quint32>(field.constData() + 8 + 4 * i);
        // The upper limit also bounds the replay loop below. A count for a slot that was not
        // ticking cannot belong to this state.
        if (ticks.at(i) > LargestTickCount || (ticks.at(i) > 0 && !timers.at(i).ticking))
            return false;
    }
    // The texts go on as the board's own ticks would have carried them.
    TimerBoard board;
    for (int i = 0; i < TimerBoard::SlotCount; ++i) {
        Timer& t = timers.at(i);
        if (ticks.at(i) == 0)
            continue;
        TimerSlot fields;
        fields.hours = t.hours;
        fields.minutes = t.minutes;
        fields.seconds = t.seconds;
        board.loadSlot(i, fields);
        for (quint32 n = 0; n < ticks.at(i); ++n)
            board.tick(i);
        t.hours = board.slot(i).hours;
        t.minutes = board.slot(i).minutes;
        t.seconds = board.slot(i).seconds;
        // Added, not assigned, as the counts start at the record: 60 seconds in the record and 5
        // ticks give 65.
        t.runSeconds += ticks.at(i);
    }
    when = QDateTime::fromMSecsSinceEpoch(qFromLittleEndian<qint64>(field.constData()));
    return true;
}

// The payload: the format version, the time, then for each slot whether it ran, whether it
// was counting, its run's start and seconds, and its seven texts, then the note's slot and text.
// Numbers little-endian, each text its length in UTF-16 units and those units, as they are in
// memory: written once a second, it must cost little.
QByteArray RecoveryState::encode() const
{
    // Must match the writes below byte for byte, because the buffer is uninitialized and the
    // writes are unchecked. The fixed part is version, time, note slot and note length; each slot
    // adds 2 flags, 2 numbers and 7 text lengths, 46 bytes before its texts.
    qsizetype size = 8 + 8 + 4 + 4 + noteText.size() * 2;
    for (const Timer& t : timers) {
        size += 2 + 8 + 8 + 7 * 4;
        for (const QString* text :
             {&t.title, &t.hours, &t.minutes, &t.seconds, &t.date, &t.startTime, &t.stopTime})
            size += text->size() * 2;
    }
    QByteArray bytes(size, Qt::Uninitialized);
    char* p = bytes.data();
    // The argument's type sets the width written, hence the explicit casts at the calls; decode()
    // must read the same widths in the same order.
    const auto number = [&p](auto value) {
        qToLittleEndian(value, p);
        p += sizeof value;
    };
    const auto text = [&p, &number](const QString& value) {
        number(quint32(value.size()));
        if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
            std::memcpy(p, value.utf16(), size_t(value.size()) * 2);
            p += value.size() * 2;
        } else {
            for (const QChar c : value)
                number(quint16(c.unicode()));
        }
    };
    number(quint64(FormatVersion));
    number(qint64(when.toMSecsSinceEpoch()));
    for (const Timer& t : timers) {
        *p++ = t.running ? 1 : 0;
        *p++ = t.ticking ? 1 : 0;
        number(qint64(t.runStartMs));
        number(qint64(t.runSeconds));
        for (const QString* value :
             {&t.title, &t.hours, &t.minutes, &t.seconds, &t.date, &t.startTime, &t.stopTime})
            text(*value);
    }
    number(qint32(noteSlot));
    text(noteText);
    return bytes;
}

std::optional<RecoveryState> RecoveryState::decode(const QByteArray& bytes, quint64* versionRead)
{
    const char* p = bytes.constData();
    const char* const end = p + bytes.size();
    bool ok = true;
    // A failed read leaves the value and the position alone and only clears ok, which nothing sets
    // again, so a check after several reads covers them all.
    const auto number = [&](auto& value) {
        if (end - p < qsizetype(sizeof value)) {
            ok = false;
            return;
        }
        value = qFromLittleEndian<std::remove_reference_t<decltype(value)>>(p);
        p += sizeof value;
    };
    const auto text = [&](QString& value) {
        quint32 length = 0;
        number(length);
        // Compared in 64 bits, as doubling a length such as 0x80000001 would wrap to 2 in 32. It
        // comes before resize(), so a damaged length cannot ask for a huge text.
        if (!ok || quint64(end - p) < quint64(length) * 2) {
            ok = false;
            return;
        }
        value.resize(qsizetype(length));
        for (quint32 i = 0; i < length; ++i)
            value[i] = QChar(qFromLittleEndian<quint16>(p + 2 * i));
        p += qsizetype(length) * 2;
    };
    quint64 version = 0;
    qint64 msecs = 0;
    number(version);
    number(msecs);
    // Handed out before the version is judged, so that load() can name one it does not read.
    if (versionRead)
        *versionRead = ok ? version : 0;
    if (!ok || version != FormatVersion)
        return std::nullopt;
    RecoveryState state;
    state.when = QDateTime::fromMSecsSinceEpoch(msecs);
    // Only what encode() writes: flags of 0 or 1, a run only while counting, nothing but
    // empty texts in a slot without a title.
    const auto flag = [&](bool& value) {
        quint8 byte = 0;
        number(byte);
        ok = ok && byte <= 1;
        value = byte == 1;
    };
    for (Timer& t : state.timers) {
        flag(t.running);
        flag(t.ticking);
        number(t.runStartMs);
        number(t.runSeconds);
        for (QString* value :
             {&t.title, &t.hours, &t.minutes, &t.seconds, &t.date, &t.startTime, &t.stopTime})
            text(*value);
        if (!ok)
            return std::nullopt;
        const bool counting = t.ticking && t.running && t.runSeconds >= 0;
        const bool idle = !t.ticking && t.runStartMs == 0 && t.runSeconds == 0;
        // Comparing with a default Timer covers the flags and the run fields as well as the texts.
        if (!(counting || idle) || (t.title.isEmpty() && !(t == Timer{})))
            return std::nullopt;
    }
    qint32 noteSlot = -1;
    number(noteSlot);
    text(state.noteText);
    state.noteSlot = noteSlot;
    // Bytes left over after the note are refused too: the payload must end exactly where encode()
    // would have ended it.
    if (!ok || p != end || noteSlot < -1 || noteSlot >= TimerBoard::SlotCount ||
        (noteSlot < 0 && !state.noteText.isEmpty()))
        return std::nullopt;
    return state;
}
