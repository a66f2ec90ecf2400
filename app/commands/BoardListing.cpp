// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "BoardListing.h"

#include "storage/PrintableText.h"

#include "board/TickNumbers.h"
#include "board/TimerBoard.h"
#include "storage/NoteStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <limits>

namespace {

// One timer as listed. Of the run, two separate facts: whether time is counting now, and
// the status its row shows (a timer reset while it ran still shows Enabled, not counting).
struct Entry
{
    int slot;
    QString title;
    QString time;
    qint64 seconds;
    bool counting;
    QString status;
    QString date;
    QString startTime;
    QString stopTime;
    QString note;
};

// The field names, in order: the CSV header and the JSON keys.
const QStringList FieldNames{
    QStringLiteral("slot"),    QStringLiteral("title"),    QStringLiteral("time"),
    QStringLiteral("seconds"), QStringLiteral("counting"), QStringLiteral("status"),
    QStringLiteral("date"),    QStringLiteral("start"),    QStringLiteral("stop"),
    QStringLiteral("note"),
};

// A time of day the board has never set is "0".
const QString UnsetTime = QStringLiteral("0");

// The note as stored, without its last line end.
QString noteText(const NoteStore& notes, int slot)
{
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
        if (!s.inUse)
            continue;
        list << Entry{
            i,
            PrintableText::wellFormed(s.title),
            PrintableText::wellFormed(BoardListing::timeText(s.hours, s.minutes, s.seconds)),
            board.countedSeconds(i),
            s.ticking,
            s.statusText(),
            PrintableText::wellFormed(s.date),
            PrintableText::wellFormed(s.startTime),
            PrintableText::wellFormed(s.stopTime),
            PrintableText::wellFormed(noteText(notes, i))};
    }
    return list;
}

// For programs: no placeholder stands for "nothing".
QString machineTime(const QString& time)
{
    return time == UnsetTime ? QString() : time;
}

QString machineNote(const QString& note)
{
    return note == NoteStore::emptyNote() ? QString() : note;
}

QString boolName(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString csv(const QList<Entry>& list)
{
    QString text = FieldNames.join(u',') + QLatin1String("\r\n");
    for (const Entry& e : list) {
        const QStringList fields{QString::number(e.slot),
                                 e.title,
                                 e.time,
                                 QString::number(e.seconds),
                                 boolName(e.counting),
                                 e.status,
                                 e.date,
                                 machineTime(e.startTime),
                                 machineTime(e.stopTime),
                                 machineNote(e.note)};
        QStringList quoted;
        for (const QString& field : fields)
            quoted << PrintableText::csvField(field);
        text += quoted.join(u',') + QLatin1String("\r\n");
    }
    return text;
}

QJsonValue textOrNull(const QString& text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

QString json(const QList<Entry>& list)
{
    QJsonArray array;
    for (const Entry& e : list) {
        const QList<QJsonValue> values{e.slot,
                                       e.title,
                                       e.time,
                                       e.seconds,
                                       e.counting,
                                       e.status,
                                       textOrNull(e.date),
                                       textOrNull(machineTime(e.startTime)),
                                       textOrNull(machineTime(e.stopTime)),
                                       machineNote(e.note)};
        QJsonObject object;
        for (qsizetype i = 0; i < FieldNames.size(); ++i)
            object.insert(FieldNames.at(i), values.at(i));
        array.append(object);
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
}

// Characters, not UTF-16 units: a surrogate pair is one.
qsizetype characterCount(QStringView text)
{
    qsizetype pairs = 0;
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (text[i].isLowSurrogate() && text[i - 1].isHighSurrogate())
            ++pairs;
    }
    return text.size() - pairs;
}

// One line per timer for a person, in columns under a header: line breaks inside a field
// are shown as " / ", and every other control character as an escape, so that no title can
// drive the terminal. A time of day never set is "-", and an empty board says so.
QString text(const QList<Entry>& list)
{
    if (list.isEmpty())
        return QStringLiteral("No timers\n");
    const auto oneLine = [](QString field) {
        field.replace(u'\r', u'\n');
        if (field.contains(u'\n'))
            field = field.split(u'\n', Qt::SkipEmptyParts).join(QLatin1String(" / "));
        return PrintableText::forTerminal(field);
    };
    const auto timeOfDay = [&oneLine](const QString& time) {
        return time == UnsetTime ? QStringLiteral("-") : oneLine(time);
    };
    QList<QStringList> rows{
        {QStringLiteral("Slot"), QStringLiteral("Title"), QStringLiteral("Time"),
         QStringLiteral("Counting"), QStringLiteral("Status"), QStringLiteral("Date"),
         QStringLiteral("Start"), QStringLiteral("Stop"), QStringLiteral("Note")}};
    for (const Entry& e : list) {
        rows << QStringList{QString::number(e.slot),
                            oneLine(e.title),
                            oneLine(e.time),
                            e.counting ? QStringLiteral("counting")
                                       : QStringLiteral("not counting"),
                            e.status,
                            oneLine(e.date),
                            timeOfDay(e.startTime),
                            timeOfDay(e.stopTime),
                            oneLine(e.note)};
    }
    // Columns as wide as their widest field, two spaces apart.
    QList<qsizetype> widths(rows.first().size(), 0);
    for (const QStringList& row : std::as_const(rows)) {
        for (qsizetype i = 0; i < row.size(); ++i)
            widths[i] = qMax(widths[i], characterCount(row[i]));
    }
    QString out;
    for (const QStringList& row : std::as_const(rows)) {
        QString line;
        for (qsizetype i = 0; i < row.size(); ++i) {
            line += row[i];
            line.resize(line.size() + widths[i] - characterCount(row[i]) + 2, u' ');
        }
        out += line.trimmed() + u'\n';
    }
    return out;
}

// field padded to two digits with the zero of its own script, or of the other fields'.
QString twoDigits(const QString& field, const QString& hours, const QString& minutes,
                  const QString& seconds)
{
    const qsizetype digits = field.toUcs4().size();
    if (digits >= 2)
        return field;
    const uint first = field.isEmpty() ? 0 : field.toUcs4().constFirst();
    const char32_t zero = QChar::category(first) == QChar::Number_DecimalDigit
                              ? char32_t(first - uint(QChar::digitValue(first)))
                              : TickNumbers::zeroDigitOf({hours, minutes, seconds});
    return QString::fromUcs4(&zero, 1).repeated(2 - digits) + field;
}

} // namespace

namespace BoardListing {

QString timeText(const QString& hours, const QString& minutes, const QString& seconds)
{
    return QStringLiteral("%1:%2:%3")
        .arg(hours, twoDigits(minutes, hours, minutes, seconds),
             twoDigits(seconds, hours, minutes, seconds));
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
    case ControlRequest::Format::Svg: // --list has no chart: the command line refuses it
        break;
    }
    return text(list);
}

} // namespace BoardListing
