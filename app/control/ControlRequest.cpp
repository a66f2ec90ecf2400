// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "ControlRequest.h"

#include "AnswerReader.h"
#include "CommandNames.h"
#include "storage/PrintableText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

// toLine writes and fromLine reads with these same keys, so changing one changes the form of the
// channel for both ends, and a board already running with the old key would refuse the new line.
const QString CommandKey = QStringLiteral("command");
const QString TitleKey = QStringLiteral("title");
const QString SlotKey = QStringLiteral("slot");
const QString FormatKey = QStringLiteral("format");
const QString AnswerKey = QStringLiteral("answer");
const QString DeadlineKey = QStringLiteral("deadline");
const QString ArgumentsKey = QStringLiteral("arguments");
const QString FromKey = QStringLiteral("from");
const QString ToKey = QStringLiteral("to");
const QString ByKey = QStringLiteral("by");

using Command = ControlRequest::Command;

// Slots 0 to 9 are accepted.
constexpr int SlotCount = 10;

// A whole number in [minimum, maximum], or nothing.
std::optional<qint64> wholeNumber(const QJsonValue& value, qint64 minimum, qint64 maximum)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The range is checked while the number is still a double, so the cast below never meets a
    // value that qint64 cannot hold. For a slot, 3.0 passes as 3, while 3.5, -1 and 10 give
    // nothing.
    if (std::floor(number) != number || number < double(minimum) || number > double(maximum))
        return std::nullopt;
    return qint64(number);
}

} // namespace

bool ControlRequest::fitsTheChannel() const
{
    ControlRequest timed = *this;
    timed.deadline = qint64(1) << 53; // the longest a JSON number stays exact
    // The size counts the line's '\n', which is why it may equal MaxSize here while fromLine,
    // given the line without it, refuses a size of MaxSize.
    return timed.toLine().size() <= MaxSize;
}

QByteArray ControlRequest::toLine() const
{
    // Arguments win over the other fields: only they and the deadline are written, because
    // fromLine refuses any further key beside them.
    if (arguments) {
        QJsonObject object{{ArgumentsKey, QJsonArray::fromStringList(*arguments)}};
        if (deadline > 0)
            object.insert(DeadlineKey, double(deadline));
        return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    }
    QJsonObject object{{CommandKey, CommandNames::name(command)}};
    if (CommandNames::target(command) == Target::TitleOrSlot) {
        // Only one of the two is written, since fromLine refuses a line with both; a slot set
        // beside a title wins.
        if (slot >= 0)
            object.insert(SlotKey, slot);
        else
            object.insert(TitleKey, title);
    }
    if (command == Command::List || command == Command::Report)
        object.insert(FormatKey, CommandNames::name(format));
    if (CommandNames::target(command) == Target::AwayAnswer)
        object.insert(AnswerKey, CommandNames::name(answer));
    if (command == Command::Report) {
        if (from)
            object.insert(FromKey, from->toString(Qt::ISODate));
        if (to)
            object.insert(ToKey, to->toString(Qt::ISODate));
        object.insert(ByKey, HistoryReport::groupingName(by));
    }
    // A deadline of 0 means none and has to be left out: fromLine takes only 1 and above.
    if (deadline > 0)
        object.insert(DeadlineKey, double(deadline));
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// Each field that is read and belongs to the command adds one to expectedKeys, and the object must
// hold just that many keys in the end. That is how an unknown or misplaced field is refused
// without a list of such fields. With "command", "title" and "deadline" a start counts 3 and
// passes; a stop-all with a title counts 1 against 2 keys and fails.
std::optional<ControlRequest> ControlRequest::fromLine(const QByteArray& line)
{
    if (line.size() >= MaxSize || !line.isValidUtf8())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();

    ControlRequest request;
    // The one key counted from the start is "command" or "arguments", whichever form the line has.
    qsizetype expectedKeys = 1;
    // Read ahead of the split between the two forms, as either may carry a deadline.
    if (object.contains(DeadlineKey)) {
        // 2^53: every whole number up to it is exact in JSON's doubles.
        const std::optional<qint64> deadline =
            wholeNumber(object.value(DeadlineKey), 1, qint64(1) << 53);
        if (!deadline)
            return std::nullopt;
        request.deadline = *deadline;
        ++expectedKeys;
    }
    if (object.contains(ArgumentsKey)) {
        const QJsonValue arguments = object.value(ArgumentsKey);
        // An empty list is refused because the program's name comes first in it. The key count is
        // checked here already, since this form returns early: "arguments" beside "command" fails.
        if (!arguments.isArray() || arguments.toArray().isEmpty() || object.size() != expectedKeys)
            return std::nullopt;
        QStringList list;
        for (const QJsonValue& argument : arguments.toArray()) {
            if (!argument.isString())
                return std::nullopt;
            list << PrintableText::wellFormed(argument.toString());
        }
        request.arguments = list;
        return request;
    }
    const QJsonValue command = object.value(CommandKey);
    // A missing key gives an undefined value, which is not a string, so it is refused just like a
    // value of the wrong type.
    const std::optional<Command> named =
        command.isString() ? CommandNames::commandNamed(command.toString()) : std::nullopt;
    if (!named)
        return std::nullopt;
    request.command = *named;

    if (CommandNames::target(request.command) == Target::TitleOrSlot) {
        // Exactly one of the two; a blank title names no timer.
        if (object.contains(SlotKey) == object.contains(TitleKey))
            return std::nullopt;
        if (object.contains(SlotKey)) {
            const std::optional<qint64> slot = wholeNumber(object.value(SlotKey), 0, SlotCount - 1);
            if (!slot)
                return std::nullopt;
            request.slot = int(*slot);
        } else {
            const QJsonValue title = object.value(TitleKey);
            // Trimming serves only this test; the title is kept with the spaces it came with.
            if (!title.isString() || title.toString().trimmed().isEmpty())
                return std::nullopt;
            // A \ud800 escape gives a lone surrogate, which no file or output can hold.
            request.title = PrintableText::wellFormed(title.toString());
        }
        ++expectedKeys;
    }
    // The answer is required here: without it the line is refused, rather than Keep being taken
    // from the field's default.
    if (CommandNames::target(request.command) == Target::AwayAnswer) {
        const QJsonValue answer = object.value(AnswerKey);
        const std::optional<AwayTracker::Answer> answerNamed =
            answer.isString() ? CommandNames::answerNamed(answer.toString()) : std::nullopt;
        if (!answerNamed)
            return std::nullopt;
        request.answer = *answerNamed;
        ++expectedKeys;
    }
    // The format may be left out, and Text then stands. For any other command the key is not
    // counted, so the last check refuses it.
    if ((request.command == Command::List || request.command == Command::Report) &&
        object.contains(FormatKey)) {
        const QJsonValue format = object.value(FormatKey);
        const std::optional<Format> form =
            format.isString() ? CommandNames::formatNamed(format.toString()) : std::nullopt;
        // A known word is not enough: "svg" passes for report and is refused for list.
        if (!form || !CommandNames::takesFormat(request.command, *form))
            return std::nullopt;
        request.format = *form;
        ++expectedKeys;
    }
    if (request.command == Command::Report) {
        // Each key is paired with the address of the field it fills, so both dates go through the
        // same checks. A date that is absent stays empty; one that is present but unreadable
        // refuses the whole request.
        for (const auto& [key, date] :
             {std::pair{FromKey, &request.from}, std::pair{ToKey, &request.to}}) {
            if (!object.contains(key))
                continue;
            const QJsonValue value = object.value(key);
            *date = value.isString() ? dateFrom(value.toString()) : std::nullopt;
            if (!*date)
                return std::nullopt;
            ++expectedKeys;
        }
        if (object.contains(ByKey)) {
            const QJsonValue value = object.value(ByKey);
            const std::optional<HistoryReport::Grouping> by =
                value.isString() ? HistoryReport::groupingNamed(value.toString()) : std::nullopt;
            if (!by)
                return std::nullopt;
            request.by = *by;
            ++expectedKeys;
        }
    }
    // Any key not counted above makes the sizes differ.
    if (object.size() != expectedKeys)
        return std::nullopt;
    return request;
}

qint64 ControlRequest::monotonicNowMs()
{
    // ControlClient sets the deadline from this same clock, so the board can compare the two
    // directly, and a change to the wall clock moves neither.
    return AnswerReader::monotonicMs();
}

std::optional<QDate> ControlRequest::dateFrom(const QString& text)
{
    // Only the calendar date of ISO 8601, all ten characters of it.
    if (text.size() != 10)
        return std::nullopt;
    // The length alone does not make a date: 2026-02-30 has ten characters but names no day, so it
    // comes back invalid. 2026-2-3 has already failed on its length of 8.
    const QDate date = QDate::fromString(text, Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    return date;
}
