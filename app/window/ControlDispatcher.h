// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include "app/control/ControlReply.h"
#include "app/control/ControlRequest.h"

#include <QStringList>

#include <functional>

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
    ControlReply handleCommandLine(const QStringList& arguments);
    ControlReply saved(bool saved);
    ControlReply recorded(ControlReply reply);

    WorkingDay& m_day;
    std::function<void()> m_showReport;
};
