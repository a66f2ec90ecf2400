// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

// The names, places, options and bounds that the front end (plain C++, no Qt: it loads
// none) and the Qt programs both go by. Each rule is said here once and read by both.
#include "CommandTable.h"
#include "storage/ProgramName.h"

#include <string>
#include <string_view>

namespace ProgramRules {

// --- Names ---------------------------------------------------------------------------

// The desktop's name for the program: its desktop entry, icon and metainfo carry it.
constexpr const char* ApplicationId = "org.tallywick.Tallywick";
// An installed copy is a "bin" directory beside the share/ that holds this file.
inline std::string desktopEntry()
{
    return std::string("share/applications/") + ApplicationId + ".desktop";
}
// The window program, and the program for the commands that need no board; both beside
// the front end in a build, in libexec/tallywick when installed.
constexpr const char* BoardProgram = "tallywick-board";
constexpr const char* CommandProgram = "tallywick-command";
// Held while a board runs on a data directory, and the socket it answers commands on.
inline std::string lockName()
{
    return ProgramName::hiddenFile(".lock");
}

inline std::string socketName()
{
    return ProgramName::hiddenFile(".socket");
}

// --- The data directory ----------------------------------------------------------------

// Where an installed copy keeps the user's data, by the XDG base directory rules: Tallywick
// in XDG_DATA_HOME when that is an absolute path (the rules say to ignore a relative one),
// else in .local/share in HOME when that is absolute; empty when neither names a place.
// Not yet cleaned of doubled slashes.
inline std::string userDataDirectory(const char* xdgDataHome, const char* home)
{
    if (xdgDataHome && xdgDataHome[0] == '/')
        return std::string(xdgDataHome) + '/' + ProgramName::Name;
    if (home && home[0] == '/')
        return std::string(home) + "/.local/share/" + ProgramName::Name;
    return {};
}

// What the user is told when userDataDirectory() is empty.
constexpr const char* NoDataPlace = "neither XDG_DATA_HOME nor HOME is an absolute path, so "
                                    "there is no data directory; name one with --data-dir";

// --- Options ---------------------------------------------------------------------------

constexpr std::string_view DataDirOption = "data-dir";
// The form of --list and --report, the row of --start and --stop, the period and grouping of
// --report.
constexpr std::string_view FormatOption = "format";
constexpr std::string_view SlotOption = "slot";
constexpr std::string_view FromOption = "from";
constexpr std::string_view ToOption = "to";
constexpr std::string_view ByOption = "by";
// The options besides the commands that take a value.
constexpr std::string_view ValueOptions[] = {DataDirOption, FormatOption, SlotOption,
                                             FromOption,    ToOption,     ByOption};
// Qt's own, which QApplication takes later from the same arguments: a session manager
// restores the program with -session (and -name, since the window program's file name is
// not the application's), and -platform or -display choose where it shows.
constexpr std::string_view QtOptions[] = {"session", "name",  "platform",
                                          "display", "style", "qwindowgeometry"};

template <size_t N>
constexpr bool isOneOf(std::string_view name, const std::string_view (&names)[N])
{
    for (const std::string_view entry : names) {
        if (name == entry)
            return true;
    }
    return false;
}

// The commands, as the command table says.
constexpr bool commandTakesValue(std::string_view name)
{
    const CommandTable::Row* row = CommandTable::rowNamed(name);
    return row && row->target != CommandTable::Target::None;
}

constexpr bool commandStartsBoard(std::string_view name)
{
    const CommandTable::Row* row = CommandTable::rowNamed(name);
    return row && row->startsBoard;
}

inline bool takesValue(std::string_view name)
{
    return isOneOf(name, ValueOptions) || isOneOf(name, QtOptions) || commandTakesValue(name);
}

// --- One exchange on the control channel -----------------------------------------------

// How long to wait for the answer's first line: a board that has just started first builds
// its window.
constexpr int AnswerTimeoutMs = 5000;
// How much sooner the board's deadline falls than the client's, for the answer to travel
// back.
constexpr int AnswerTravelMs = 500;
// The whole answer, its texts included, arrives within this time of the request: the board
// has the texts ready before it sends the first line, and a local socket carries the
// largest in about a second.
constexpr int WholeAnswerTimeoutMs = 15000;
// The longest request line the board accepts, its end included: room for any title a
// user types. A longer command line is a usage error, said as TooLongCommandLine.
constexpr int MaxRequestSize = 64 * 1024;
constexpr const char* TooLongCommandLine = "the command line is longer than the 64 KiB a "
                                           "command may be";
// The longest first line a client reads.
constexpr int MaxHeadSize = 4096;
// The most bytes the texts of an answer may hold, 512 MiB: more than the board can send
// (ten slots, each with a title and a note of at most 4 MiB, every byte escaped as six in
// JSON), far less than what would take the machine's memory.
constexpr long long MaxTextsSize = 512LL * 1024 * 1024;

} // namespace ProgramRules
