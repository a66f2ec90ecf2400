#include "RecoveryState.h"

#include "ProgramNames.h"
#include "RecoveryFile.h"
#include "board/LocaleTexts.h"

#include <QDataStream>
#include <QDir>
#include <QIODevice>

namespace {

constexpr quint32 FormatVersion = 1;
constexpr QDataStream::Version StreamVersion = QDataStream::Qt_6_4;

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
        t = {s.title, s.hours,     s.minutes,  s.seconds,
             s.date,  s.startTime, s.stopTime, s.isRunning()};
    }
    state.noteSlot = noteSlot;
    state.noteText = noteSlot >= 0 ? noteText : QString();
    return state;
}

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
    const std::optional<QByteArray> bytes =
        RecoveryFile::read(QDir(directory).filePath(ProgramNames::recoveryFileName()), errorString);
    if (!bytes)
        return std::nullopt;
    std::optional<RecoveryState> state = decode(*bytes);
    if (!state && errorString)
        *errorString = QStringLiteral("Its record is not a board.");
    return state;
}

QByteArray RecoveryState::encode() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(StreamVersion);
    out << FormatVersion << when.toMSecsSinceEpoch();
    for (const Timer& t : timers) {
        out << t.running << t.title << t.hours << t.minutes << t.seconds << t.date << t.startTime
            << t.stopTime;
    }
    out << qint32(noteSlot) << noteText;
    return bytes;
}

std::optional<RecoveryState> RecoveryState::decode(const QByteArray& bytes)
{
    QDataStream in(bytes);
    in.setVersion(StreamVersion);
    quint32 version = 0;
    qint64 msecs = 0;
    in >> version >> msecs;
    if (version != FormatVersion)
        return std::nullopt;
    RecoveryState state;
    state.when = QDateTime::fromMSecsSinceEpoch(msecs);
    for (Timer& t : state.timers) {
        in >> t.running >> t.title >> t.hours >> t.minutes >> t.seconds >> t.date >> t.startTime >>
            t.stopTime;
    }
    qint32 noteSlot = -1;
    in >> noteSlot >> state.noteText;
    state.noteSlot = noteSlot;
    if (in.status() != QDataStream::Ok || !in.atEnd() || noteSlot < -1 ||
        noteSlot >= TimerBoard::SlotCount || !state.when.isValid())
        return std::nullopt;
    return state;
}
