// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "HistoryCsv.h"

#include "storage/PrintableText.h"

#include <QList>

#include <cstdlib>

namespace {

// Turns history records into CSV lines and back. Writing joins the columns in one fixed order.
// Reading splits the line with a strict parser, requires the exact number of fields and converts
// them one by one; a single failure rejects the whole record, so no half-filled one is returned.
// The digits are checked before number() runs, as it checks nothing itself. recordEnd() stands
// apart: it only finds where a record stops, and its bytes still have to be parsed.
constexpr QByteArrayView RunKind = "run";
constexpr QByteArrayView CorrectionKind = "correction";
// Has to match the columns of header() and line(): fields() gives up above this count, and
// record() refuses any other.
constexpr int FieldCount = 7;

// RFC 4180 strictly: a quote in a field that does not start with one, or anything but a
// comma or the end after a closing quote, is no record.
std::optional<QList<QByteArray>> fields(QByteArrayView line)
{
    QList<QByteArray> result;
    qsizetype i = 0;
    const qsizetype n = line.size();
    // Each round reads one field and leaves i at a comma or at the end. A comma at the very end
    // starts one more round, so "a," gives two fields, the second empty.
    while (true) {
        QByteArray field;
        if (i < n && line[i] == '"') {
            ++i;
            while (true) {
                if (i >= n)
                    return std::nullopt;
                if (line[i] == '"') {
                    // A doubled quote stands for one: "a""b" in quotes is read as a"b. A single
                    // one closes the field.
                    if (i + 1 < n && line[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += line[i++];
            }
            if (i < n && line[i] != ',')
                return std::nullopt;
        } else {
            const qsizetype start = i;
            while (i < n && line[i] != ',') {
                if (line[i] == '"')
                    return std::nullopt;
                ++i;
            }
            field = line.sliced(start, i - start).toByteArray();
        }
        result << field;
        if (result.size() > FieldCount)
            return std::nullopt;
        if (i >= n)
            return result;
        ++i; // the comma
    }
}

// False for empty text, so that a lone "-" is no number for secondsFrom().
bool isDigits(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

std::optional<qint64> secondsFrom(QByteArrayView text)
{
    const bool negative = text.startsWith('-');
    const QByteArrayView digits = negative ? text.sliced(1) : text;
    // At most 18 digits, so that the value always fits.
    if (!isDigits(digits) || digits.size() > 18)
        return std::nullopt;
    qint64 value = 0;
    for (char c : digits)
        value = value * 10 + (c - '0');
    return negative ? -value : value;
}

// The range must lie inside text and hold only digits. Callers pass at most four, so the int
// cannot overflow.
int number(QByteArrayView text, qsizetype from, qsizetype length)
{
    int value = 0;
    for (qsizetype i = from; i < from + length; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

std::optional<QDate> dateFrom(QByteArrayView text)
{
    // yyyy-MM-dd
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !isDigits(text.first(4)) ||
        !isDigits(text.sliced(5, 2)) || !isDigits(text.sliced(8, 2)))
        return std::nullopt;
    // The shape alone would let 2026-02-30 through; QDate finds it invalid.
    const QDate date(number(text, 0, 4), number(text, 5, 2), number(text, 8, 2));
    if (!date.isValid())
        return std::nullopt;
    return date;
}

} // namespace

namespace HistoryCsv {

// Each quote flips the state, so a doubled quote flips it twice and leaves it as it was, with no
// need to look ahead.
const char* recordEnd(const char* begin, const char* end)
{
    bool quoted = false;
    for (const char* c = begin; c < end; ++c) {
        if (*c == '"')
            quoted = !quoted;
        else if (*c == '\n' && !quoted)
            return c;
    }
    return end;
}

QByteArray header()
{
    return QByteArrayLiteral("date,kind,start,stop,seconds,title,slot\n");
}

QByteArray dateTimeText(const QDateTime& moment)
{
    // The sign is taken from the whole offset, not from the hours: -1800 seconds has 0 hours but
    // must become -00:30.
    const int offset = moment.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return moment.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() +
           (offset < 0 ? '-' : '+') + QByteArray::number(minutes / 60).rightJustified(2, '0') +
           ':' + QByteArray::number(minutes % 60).rightJustified(2, '0');
}

std::optional<QDateTime> dateTimeFrom(QByteArrayView text)
{
    // yyyy-MM-ddTHH:mm:ss+hh:mm
    if (text.size() != 25 || text[10] != 'T' || text[13] != ':' || text[16] != ':' ||
        (text[19] != '+' && text[19] != '-') || text[22] != ':')
        return std::nullopt;
    const std::optional<QDate> date = dateFrom(text.first(10));
    // Where the hour, minute, second and both offset parts start; number() below relies on this
    // check.
    for (qsizetype at : {11, 14, 17, 20, 23}) {
        if (!isDigits(text.sliced(at, 2)))
            return std::nullopt;
    }
    const QTime time(number(text, 11, 2), number(text, 14, 2), number(text, 17, 2));
    const int offsetMinutes = number(text, 20, 2) * 60 + number(text, 23, 2);
    if (!date || !time.isValid() || offsetMinutes > 18 * 60)
        return std::nullopt;
    // Qt takes the offset in seconds: -05:30 is 330 minutes, so -19800.
    return QDateTime(*date, time, Qt::OffsetFromUTC, (text[19] == '-' ? -60 : 60) * offsetMinutes);
}

QByteArray line(const HistoryRecord& record)
{
    const QByteArrayView kind = record.kind == HistoryRecord::Kind::Run ? RunKind : CorrectionKind;
    // Only the title is free text and needs csvField(); the other columns hold no comma or quote.
    return record.date.toString(Qt::ISODate).toLatin1() + ',' + kind.toByteArray() + ',' +
           dateTimeText(record.start) + ',' + dateTimeText(record.stop) + ',' +
           QByteArray::number(record.seconds) + ',' +
           PrintableText::csvField(record.title).toUtf8() + ',' + QByteArray::number(record.slot) +
           '\n';
}

std::optional<HistoryRecord> record(QByteArrayView line)
{
    const std::optional<QList<QByteArray>> parts = fields(line);
    if (!parts || parts->size() != FieldCount)
        return std::nullopt;
    const QList<QByteArray>& f = *parts;
    HistoryRecord r;
    if (f[1] == RunKind)
        r.kind = HistoryRecord::Kind::Run;
    else if (f[1] == CorrectionKind)
        r.kind = HistoryRecord::Kind::Correction;
    else
        return std::nullopt;
    const std::optional<QDate> date = dateFrom(f[0]);
    const std::optional<QDateTime> start = dateTimeFrom(f[2]);
    const std::optional<QDateTime> stop = dateTimeFrom(f[3]);
    const std::optional<qint64> seconds = secondsFrom(f[4]);
    // A line cut right after its last comma still has seven fields, but its empty slot fails here.
    if (!date || !start || !stop || !seconds || f[6].size() != 1 || !isDigits(f[6]))
        return std::nullopt;
    // A run never counts backwards; a correction may.
    if (r.kind == HistoryRecord::Kind::Run && *seconds < 0)
        return std::nullopt;
    r.date = *date;
    r.start = *start;
    r.stop = *stop;
    r.seconds = *seconds;
    r.title = QString::fromUtf8(f[5]);
    r.slot = f[6][0] - '0';
    return r;
}

} // namespace HistoryCsv
