// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "CommandNames.h"

#include <QStringList>

namespace {

using Command = ControlRequest::Command;
using Format = ControlRequest::Format;
using Target = ControlRequest::Target;

} // namespace

namespace CommandNames {

// The result points at name's own characters and copies nothing, so name must refer to storage
// that outlives it, as the literals in CommandTable::Rows do. The size goes along because a
// string_view need not end in a null.
QLatin1String word(std::string_view name)
{
    return QLatin1String(name.data(), qsizetype(name.size()));
}

const QList<CommandName>& commands()
{
    // Filled once, on the first call, in the order of CommandTable::Rows; later calls return the
    // same list, so the reference stays good for the rest of the program.
    static const QList<CommandName> table = [] {
        QList<CommandName> rows;
        for (const CommandTable::Row& row : CommandTable::Rows)
            rows.append({row.command, word(row.name), row.target, row.help});
        return rows;
    }();
    return table;
}

const QList<FormatName>& formats()
{
    static const QList<FormatName> table{
        {Format::Text, QLatin1String("text"), true},
        {Format::Csv, QLatin1String("csv"), true},
        {Format::Json, QLatin1String("json"), true},
        {Format::Svg, QLatin1String("svg"), false},
    };
    return table;
}

const QList<AnswerName>& answers()
{
    using Answer = AwayTracker::Answer;
    static const QList<AnswerName> table{
        {Answer::Keep, QLatin1String("keep")},
        {Answer::Remove, QLatin1String("remove")},
        {Answer::RemoveAndStop, QLatin1String("remove-stop")},
    };
    return table;
}

QLatin1String name(Command command)
{
    // Found by index, not by search as for the other two: a value outside Command would read past
    // the table.
    return word(CommandTable::row(command).name);
}

QLatin1String name(Format format)
{
    for (const FormatName& entry : formats()) {
        if (entry.format == format)
            return entry.name;
    }
    // Reached only by a value without a row in formats(). A new Format needs one, or toLine writes
    // an empty word that fromLine refuses.
    return {};
}

QLatin1String name(AwayTracker::Answer answer)
{
    for (const AnswerName& entry : answers()) {
        if (entry.answer == answer)
            return entry.name;
    }
    return {};
}

QString option(Command command)
{
    return QStringLiteral("--") + name(command);
}

Target target(Command command)
{
    return CommandTable::row(command).target;
}

std::optional<Command> commandNamed(QStringView text)
{
    // The match is exact and case-sensitive: "stop-all" is found, "Stop-All" and "--stop-all" are
    // not.
    for (const CommandName& entry : commands()) {
        if (text == entry.name)
            return entry.command;
    }
    return std::nullopt;
}

std::optional<Format> formatNamed(QStringView text)
{
    for (const FormatName& entry : formats()) {
        if (text == entry.name)
            return entry.format;
    }
    return std::nullopt;
}

std::optional<AwayTracker::Answer> answerNamed(QStringView text)
{
    for (const AnswerName& entry : answers()) {
        if (text == entry.name)
            return entry.answer;
    }
    return std::nullopt;
}

namespace {

QString choices(QStringList names)
{
    // Needs at least one name, since takeLast may not be called on an empty list. From text, csv,
    // json it takes json, joins the rest to "text, csv" and gives "text, csv or json". The list
    // came by value, so the caller's stays whole.
    const QString last = names.takeLast();
    return names.join(QLatin1String(", ")) + QLatin1String(" or ") + last;
}

} // namespace

bool takesFormat(Command command, Format format)
{
    for (const FormatName& entry : formats()) {
        if (entry.format == format)
            return command == Command::Report || (command == Command::List && entry.listed);
    }
    return false;
}

QString formatChoices(Command command)
{
    // Stays empty for a command that prints in no form, which choices cannot take: call this only
    // for List or Report.
    QStringList names;
    for (const FormatName& entry : formats()) {
        if (takesFormat(command, entry.format))
            names << entry.name;
    }
    return choices(names);
}

QString answerChoices()
{
    QStringList names;
    for (const AnswerName& entry : answers())
        names << entry.name;
    return choices(names);
}

} // namespace CommandNames
