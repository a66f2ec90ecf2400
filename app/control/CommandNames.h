// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include "ControlRequest.h"

#include <QLatin1String>
#include <QString>

#include <optional>
#include <string_view>

// The commands of CommandTable for the Qt side, and the one table of the list forms and
// the answers after a time away: the word each goes by on the command line (--start), on
// the control channel ("start") and in the messages, what it takes, and its line in --help.
namespace CommandNames {

struct CommandName
{
    ControlRequest::Command command;
    QLatin1String name;
    ControlRequest::Target target;
    const char* help;
};

struct FormatName
{
    ControlRequest::Format format;
    QLatin1String name;
    // Whether --list takes it too; --report takes every form.
    bool listed;
};

struct AnswerName
{
    AwayTracker::Answer answer;
    QLatin1String name;
};

// A word of the plain C++ rules (CommandTable, ProgramRules) for the Qt side.
QLatin1String word(std::string_view name);

const QList<CommandName>& commands();
const QList<FormatName>& formats();
const QList<AnswerName>& answers();

QLatin1String name(ControlRequest::Command command);
QLatin1String name(ControlRequest::Format format);
QLatin1String name(AwayTracker::Answer answer);
// The option as typed: "--start".
QString option(ControlRequest::Command command);
ControlRequest::Target target(ControlRequest::Command command);

std::optional<ControlRequest::Command> commandNamed(QStringView name);
std::optional<ControlRequest::Format> formatNamed(QStringView name);
// Whether the command prints in that form.
bool takesFormat(ControlRequest::Command command, ControlRequest::Format format);
// The forms the command prints in, "text, csv or json", for messages and help.
QString formatChoices(ControlRequest::Command command);
std::optional<AwayTracker::Answer> answerNamed(QStringView name);
// "keep, remove or remove-stop".
QString answerChoices();

} // namespace CommandNames
