/*
 * Drives board timers by title and lists the slots in use as CSV, JSON or plain text. Starting and
 * stopping both go through TimerBoard::toggleRun, so start, stop and stopAll read a slot's ticking
 * flag before they press: an unchecked press could turn a timer the wrong way. A listing has two
 * steps: entries copies the slots and their notes into plain values, and one of three formatters
 * then works from that copy without going back to the board.
 */
#include "BoardCommands.h"

#include "board/TimerBoard.h"
#include "storage/NoteStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace {

// A snapshot of one slot. entries fills it by position, so a new field must go in at the same
// place there, or texts of the same type trade places without a compile error.
struct Entry
{
    int slot;
    QString title;
    QString time;
    bool running;
    QString date;
    QString startTime;
    QString stopTime;
    QString note;
};

QString stateName(bool running)
{
    return running ? QStringLiteral("running") : QStringLiteral("stopped");
}

// The note as stored, without its last line end.
QString noteText(const NoteStore& notes, int slot)
{
    // A note for which read gives no value is listed as an empty text.
    QString text = notes.read(slot).value_or(QString());
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

QList<Entry> entries(const TimerBoard& board, const NoteStore& notes)
{
    QList<Entry> list;
    for (int i = 0; i < TimerBoard::SlotCount; ++i) {
        const TimerSlot& s = board.slot(i);
        // Free slots are skipped but the numbers are kept: with slots 0 and 3 in use, the list
        // shows 0 and 3, not 0 and 1.
        if (!s.inUse)
            continue;
        // Hours stay as they are and the others are filled to two places: "1", "5" and "9" give
        // "1:05:09".
        const QString time =
            QStringLiteral("%1:%2:%3")
                .arg(s.hours, s.minutes.rightJustified(2, u'0'), s.seconds.rightJustified(2, u'0'));
        list << Entry{i,      s.title,     time,       s.ticking,
                      s.date, s.startTime, s.stopTime, noteText(notes, i)};
    }
    return list;
}

// RFC 4180: a field with a comma, a quote or a line break goes in quotes, its quotes doubled.
QString csvField(QString field)
{
    if (!field.contains(u',') && !field.contains(u'"') && !field.contains(u'\n') &&
        !field.contains(u'\r'))
        return field;
    // Inner quotes are doubled before the outer pair is added, or that pair would be doubled too:
    // a"b becomes "a""b".
    field.replace(QLatin1String("\""), QLatin1String("\"\""));
    return u'"' + field + u'"';
}

QString csv(const QList<Entry>& list)
{
    // The header's order must match that of the fields below, since a CSV reader pairs them by
    // position.
    QString text = QStringLiteral("slot,title,time,state,date,start,stop,note\r\n");
    for (const Entry& e : list) {
        const QStringList fields{QString::number(e.slot),
                                 e.title,
                                 e.time,
                                 stateName(e.running),
                                 e.date,
                                 e.startTime,
                                 e.stopTime,
                                 e.note};
        QStringList quoted;
        for (const QString& field : fields)
            quoted << csvField(field);
        text += quoted.join(u',') + QLatin1String("\r\n");
    }
    return text;
}

QString json(const QList<Entry>& list)
{
    QJsonArray array;
    for (const Entry& e : list) {
        // The slot stays a number and running a boolean. QJsonObject sorts its keys, so the
        // printed order is not the order here.
        array.append(QJsonObject{
            {QStringLiteral("slot"), e.slot},
            {QStringLiteral("title"), e.title},
            {QStringLiteral("time"), e.time},
            {QStringLiteral("running"), e.running},
            {QStringLiteral("date"), e.date},
            {QStringLiteral("start"), e.startTime},
            {QStringLiteral("stop"), e.stopTime},
            {QStringLiteral("note"), e.note},
        });
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
}

// One line per timer for a person: line breaks inside a field are shown as " / ".
QString text(const QList<Entry>& list)
{
    const auto oneLine = [](QString field) {
        // A "\r\n" turns into two line ends, and skipping empty parts leaves one separator:
        // "a\r\nb" is shown as "a / b".
        field.replace(u'\r', u'\n');
        return field.split(u'\n', Qt::SkipEmptyParts).join(QLatin1String(" / "));
    };
    QString out;
    for (const Entry& e : list) {
        // All eight texts go into a single arg call, so a title holding "%2" is printed as it is.
        // Trimming drops the spaces that empty last fields leave.
        out += QStringLiteral("%1  %2  %3  %4  %5  %6  %7  %8")
                   .arg(QString::number(e.slot), oneLine(e.title), e.time, stateName(e.running),
                        e.date, oneLine(e.startTime), oneLine(e.stopTime), oneLine(e.note))
                   .trimmed() +
               u'\n';
    }
    return out;
}

} // namespace

namespace BoardCommands {

int slotTitled(const TimerBoard& board, const QString& title)
{
    for (int i = 0; i < TimerBoard::SlotCount; ++i) {
        // Of several timers with the same title, the lowest slot is the one acted on.
        if (board.slot(i).inUse && board.slot(i).title == title)
            return i;
    }
    return -1;
}

Result start(TimerBoard& board, const QString& title)
{
    int slot = slotTitled(board, title);
    if (slot < 0) {
        slot = board.addTimer(title);
        if (slot < 0)
            return {false, QStringLiteral("The board is full: no timer titled \"%1\" can be "
                                          "added.")
                               .arg(title)};
    }
    // A timer reset while it ran keeps its Stop Timer button: as with the button, the
    // first press stops it and the second starts it.
    for (int press = 0; press < 2 && !board.slot(slot).ticking; ++press)
        board.toggleRun(slot);
    return {};
}

Result stop(TimerBoard& board, const QString& title)
{
    const int slot = slotTitled(board, title);
    if (slot < 0)
        return {false, QStringLiteral("No timer is titled \"%1\".").arg(title)};
    if (board.slot(slot).ticking)
        board.toggleRun(slot);
    return {};
}

void stopAll(TimerBoard& board)
{
    for (int i = 0; i < TimerBoard::SlotCount; ++i) {
        // A slot that is not ticking is passed over, because toggling it could start it.
        if (board.slot(i).inUse && board.slot(i).ticking)
            board.toggleRun(i);
    }
}

QString list(const TimerBoard& board, const NoteStore& notes, ControlRequest::Format format)
{
    const QList<Entry> list = entries(board, notes);
    switch (format) {
    case ControlRequest::Format::Csv:
        return csv(list);
    case ControlRequest::Format::Json:
        return json(list);
    case ControlRequest::Format::Text:
        break;
    }
    return text(list);
}

} // namespace BoardCommands
