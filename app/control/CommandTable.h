// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

// The one table of the commands, in plain C++ with no Qt: the front end reads here which
// commands take a value and which one starts a board, CommandNames the words and help lines
// of the Qt side, and the running board's ControlDispatcher finds by a row's command the
// function that carries it out. CONTRIBUTING.md says what a new command touches.
#include <cstddef>
#include <iterator>
#include <string_view>

namespace CommandTable {

// In the order of the rows, which is the order of --help.
enum class Command
{
    List,
    Start,
    Stop,
    StopAll,
    Save,
    Show,
    // The board's window and its Report window; like a plain start, it starts the board
    // when none runs.
    ShowReport,
    Hide,
    Quit,
    Report,
    Idle,
};

// What a command acts on besides the board as a whole, given as the option's value.
enum class Target
{
    None,
    // A timer named by its title, or a row by its slot number.
    TitleOrSlot,
    // The answer to the question after a time away.
    AwayAnswer,
};

struct Row
{
    Command command;
    // The word it goes by on the command line (--start), on the control channel ("start")
    // and in the messages.
    std::string_view name;
    Target target;
    // Whether it starts a board when none runs, as a command line without a command does.
    bool startsBoard;
    // Its line in --help.
    const char* help;
};

constexpr Row Rows[] = {
    {Command::List, "list", Target::None, false,
     "Prints the board, one entry per timer; with no running board, as last saved."},
    {Command::Start, "start", Target::TitleOrSlot, false,
     "Starts the timer <title>, adding it first when no timer has that title."},
    {Command::Stop, "stop", Target::TitleOrSlot, false, "Stops the timer <title>."},
    {Command::StopAll, "stop-all", Target::None, false, "Stops every timer."},
    {Command::Save, "save", Target::None, false, "Saves the timers (Save Timers)."},
    {Command::Show, "show", Target::None, false, "Shows the board's window."},
    {Command::ShowReport, "show-report", Target::None, true,
     "Shows the Report window (this week's history), starting the board when none runs."},
    {Command::Hide, "hide", Target::None, false, "Saves and hides the board (Hide)."},
    {Command::Quit, "quit", Target::None, false, "Saves and closes the board (Close)."},
    {Command::Report, "report", Target::None, false,
     "Prints the time per title per day of this week, from the history and the runs in "
     "progress; no board is needed."},
    {Command::Idle, "idle", Target::AwayAnswer, false,
     "Answers the question after a time away: keep the time, remove it, or remove it and "
     "stop the timers (remove-stop). Not done when no question waits."},
};

constexpr std::size_t Count = std::size(Rows);

// A command's row is at its place in Command, so that the command finds it by its number.
constexpr bool rowsFollowTheCommands()
{
    for (std::size_t i = 0; i < Count; ++i) {
        if (Rows[i].command != Command(i))
            return false;
    }
    return true;
}
static_assert(rowsFollowTheCommands(), "CommandTable::Rows must list Command in its order");

constexpr const Row& row(Command command)
{
    return Rows[std::size_t(command)];
}

// The row of the command named so; nothing for a name no command has.
constexpr const Row* rowNamed(std::string_view name)
{
    for (const Row& entry : Rows) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

} // namespace CommandTable
