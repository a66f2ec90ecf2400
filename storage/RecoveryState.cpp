/*
 * Turns a board and the note being edited into one flat byte payload and back. On the way out,
 * fromBoard takes the snapshot and encode serialises it; on the way in, load fetches the newest
 * whole record through RecoveryFile, decode parses it and applyTo fills a board. encode and decode
 * must walk the same fields in the same order, because the payload carries no field names or tags.
 * An empty title marks a free slot throughout.
 */
#include "RecoveryState.h"

#include "ProgramNames.h"
#include "RecoveryFile.h"
#include "board/LocaleTexts.h"

#include <QDir>
#include <QtEndian>

#include <cstring>
#include <type_traits>

namespace {

// decode refuses any other number, so a change to the layout needs a new value here, or old
// payloads would be misread.
constexpr quint64 FormatVersion = 1;

} // namespace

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
        // Filled by position, so this order must match the order of the members of Timer.
        t = {s.title, s.hours,     s.minutes,  s.seconds,
             s.date,  s.startTime, s.stopTime, s.isRunning()};
    }
    state.noteSlot = noteSlot;
    // Text without a slot is dropped, so noteSlot -1 goes with an empty noteText.
    state.noteText = noteSlot >= 0 ? noteText : QString();
    return state;
}

// Only the timers are applied; noteSlot and noteText are left for the caller to use.
void RecoveryState::applyTo(TimerBoard& board) const
{
    for (int i = 0; i < TimerBoard::SlotCount; ++i) {
        const Timer& t = timers.at(i);
        if (t.title.isEmpty()) {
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
        loaded.stopTime = t.running ? timeOfDayText(when) : t.stopTime;
        board.loadSlot(i, loaded);
    }
}

std::optional<RecoveryState> RecoveryState::load(const QString& directory, QString* errorString)
{
    // A missing file leaves errorString empty, which tells it apart from a file that could not be
    // used.
    const std::optional<QByteArray> bytes =
        RecoveryFile::read(QDir(directory).filePath(ProgramNames::recoveryFileName()), errorString);
    if (!bytes)
        return std::nullopt;
    std::optional<RecoveryState> state = decode(*bytes);
    if (!state && errorString)
        *errorString = QStringLiteral("Its record is not a board.");
    return state;
}

// The payload: the format version, the time, then for each slot whether it ran and its seven
// texts, then the note's slot and text. Numbers little-endian, each text its length in UTF-16
// units and those units, as they are in memory: written once a second, it must cost little.
QByteArray RecoveryState::encode() const
{
    // Version, time, note slot and note length, then the note's units. The sum must match what is
    // written below exactly: the buffer starts uninitialised and the writes are not
    // bounds-checked.
    qsizetype size = 8 + 8 + 4 + 4 + noteText.size() * 2;
    for (const Timer& t : timers) {
        // The running byte and seven length fields: a timer titled "Tea" with no other text takes
        // 1 + 28 + 6 = 35 bytes.
        size += 1 + 7 * 4;
        for (const QString* text :
             {&t.title, &t.hours, &t.minutes, &t.seconds, &t.date, &t.startTime, &t.stopTime})
            size += text->size() * 2;
    }
    QByteArray bytes(size, Qt::Uninitialized);
    char* p = bytes.data();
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
    // The casts here and below fix each field's width, since number() writes as many bytes as its
    // argument's type has.
    number(quint64(FormatVersion));
    number(qint64(when.toMSecsSinceEpoch()));
    for (const Timer& t : timers) {
        *p++ = t.running ? 1 : 0;
        for (const QString* value :
             {&t.title, &t.hours, &t.minutes, &t.seconds, &t.date, &t.startTime, &t.stopTime})
            text(*value);
    }
    number(qint32(noteSlot));
    text(noteText);
    return bytes;
}

std::optional<RecoveryState> RecoveryState::decode(const QByteArray& bytes)
{
    const char* p = bytes.constData();
    const char* const end = p + bytes.size();
    bool ok = true;
    const auto number = [&](auto& value) {
        // Once ok is false it stays false, so callers can read on and check it once at the end.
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
        // Compared in 64 bits: in 32, a length of 0x80000000 doubled would wrap to 0 and pass.
        // Checking before the resize also keeps a corrupt length from allocating memory.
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
    if (!ok || version != FormatVersion)
        return std::nullopt;
    RecoveryState state;
    state.when = QDateTime::fromMSecsSinceEpoch(msecs);
    for (Timer& t : state.timers) {
        // This byte is read without number(), so it needs its own end check.
        if (p == end)
            return std::nullopt;
        t.running = *p++ != 0;
        for (QString* value :
             {&t.title, &t.hours, &t.minutes, &t.seconds, &t.date, &t.startTime, &t.stopTime})
            text(*value);
    }
    qint32 noteSlot = -1;
    number(noteSlot);
    text(state.noteText);
    state.noteSlot = noteSlot;
    // Bytes left over mean a different layout, so they are refused too.
    if (!ok || p != end || noteSlot < -1 || noteSlot >= TimerBoard::SlotCount)
        return std::nullopt;
    return state;
}
