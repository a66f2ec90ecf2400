// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include "CommandTable.h"
#include "ProgramRules.h"
#include "board/AwayTracker.h"
#include "history/HistoryReport.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

// One command for the running board, as it travels on the control channel: a single line
// of JSON, {"command": "start", "title": "Report", "deadline": 81234567}; or a whole
// command line for the board to read as its own would, {"arguments": ["tallywick",
// "--start", "Report"], "deadline": ...}, which is how the front end sends it. Whatever
// arrives is checked here before anything acts on it.
struct ControlRequest
{
    // The commands and what they act on, as the command table names them.
    using Command = CommandTable::Command;
    using Target = CommandTable::Target;
    enum class Format
    {
        Text,
        Csv,
        Json,
        // A chart: only for --report.
        Svg,
    };

    static constexpr int MaxSize = ProgramRules::MaxRequestSize;

    Command command = Command::List;
    QString title;
    // The row, 0 to 9 as --list numbers them; -1 when the title names the timer.
    int slot = -1;
    Format format = Format::Text;
    AwayTracker::Answer answer = AwayTracker::Answer::Keep;
    // The period and grouping of --report; a date not given is nothing.
    std::optional<QDate> from;
    std::optional<QDate> to;
    HistoryReport::Grouping by = HistoryReport::Grouping::Day;
    // The moment, in ms of CLOCK_MONOTONIC, after which the client no longer waits for the
    // answer: the board must not act on the request from then on. 0 for none.
    qint64 deadline = 0;
    // A command line to be read by the board, the program's name first; then the fields
    // above are unused.
    std::optional<QStringList> arguments;

    // Whether the command acts on a running board; --list and --report also read the files.
    bool needsRunningBoard() const
    {
        return command != Command::List && command != Command::Report;
    }

    QByteArray toLine() const;
    // Whether the line fits in MaxSize, whatever deadline it is given.
    bool fitsTheChannel() const;
    // The request in a line (its end already removed); nothing when the line is not a
    // well-formed request: not JSON, an unknown command or field, a missing title.
    static std::optional<ControlRequest> fromLine(const QByteArray& line);

    // Now, on the clock the deadline is given on.
    static qint64 monotonicNowMs();

    // A date of --report as the command line and the channel give it, 2026-12-21; nothing
    // when it is not one.
    static std::optional<QDate> dateFrom(const QString& text);
};
