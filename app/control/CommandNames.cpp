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

const QList<CommandName>& commands()
{
    static const QList<CommandName> table{
        {Command::List, QLatin1String("list"), Target::None,
         "Prints the board, one entry per timer; with no running board, as last saved."},
        {Command::Start, QLatin1String("start"), Target::TitleOrSlot,
         "Starts the timer <title>, adding it first when no timer has that title."},
        {Command::Stop, QLatin1String("stop"), Target::TitleOrSlot, "Stops the timer <title>."},
        {Command::StopAll, QLatin1String("stop-all"), Target::None, "Stops every timer."},
        {Command::Save, QLatin1String("save"), Target::None, "Saves the timers (Save Timers)."},
        {Command::Show, QLatin1String("show"), Target::None, "Shows the board's window."},
        {Command::ShowReport, QLatin1String("show-report"), Target::None,
         "Shows the Report window (this week's history), starting the board when none runs."},
        {Command::Hide, QLatin1String("hide"), Target::None, "Saves and hides the board (Hide)."},
        {Command::Quit, QLatin1String("quit"), Target::None, "Saves and closes the board (Close)."},
        {Command::Report, QLatin1String("report"), Target::None,
         "Prints the time per title per day of this week, from the history and the runs in "
         "progress; no board is needed."},
        {Command::Idle, QLatin1String("idle"), Target::AwayAnswer,
         "Answers the question after a time away: keep the time, remove it, or remove it and "
         "stop the timers (remove-stop). Not done when no question waits."},
    };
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
    for (const CommandName& entry : commands()) {
        if (entry.command == command)
            return entry.name;
    }
    return {};
}

QLatin1String name(Format format)
{
    for (const FormatName& entry : formats()) {
        if (entry.format == format)
            return entry.name;
    }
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
    for (const CommandName& entry : commands()) {
        if (entry.command == command)
            return entry.target;
    }
    return Target::None;
}

std::optional<Command> commandNamed(QStringView text)
{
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
