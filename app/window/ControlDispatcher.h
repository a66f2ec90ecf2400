// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include "app/control/ControlReply.h"
#include "app/control/ControlRequest.h"
#include "day/CommandRules.h"

#include <QStringList>

#include <array>
#include <cstddef>
#include <functional>
#include <utility>

class WorkingDay;

// Carries out the control channel's requests on the running board's working day, by the
// rules of its buttons. Nobody is at the board to answer a question: a failed save is
// answered to the one who asked, not shown in a message box.
class ControlDispatcher
{
public:
    // showReport opens the window's Report window (--show-report).
    explicit ControlDispatcher(WorkingDay& day, std::function<void()> showReport = {});

    ControlReply handle(const ControlRequest& request);

private:
    using Command = ControlRequest::Command;
    using Handler = ControlReply (ControlDispatcher::*)(const ControlRequest&);

    // What the command does on the open board: one for each command of CommandTable, which
    // handle() finds by the request's command. A command without one does not link.
    template <Command> ControlReply carryOut(const ControlRequest& request);
    template <std::size_t... Numbers>
    static constexpr std::array<Handler, sizeof...(Numbers)>
        handlers(std::index_sequence<Numbers...>);

    ControlReply handleCommandLine(const QStringList& arguments);
    ControlReply replyTo(const CommandRules::Result& result);
    ControlReply saved(bool saved);
    ControlReply recorded(ControlReply reply);

    WorkingDay& m_day;
    std::function<void()> m_showReport;
};
