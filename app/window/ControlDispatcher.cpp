// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "ControlDispatcher.h"

#include "app/commands/BoardListing.h"
#include "app/commands/CommandLine.h"
#include "app/commands/CommandLineRunner.h"
#include "app/commands/ReportCommand.h"

#include "day/WorkingDay.h"

#include <QStringList>
#include <QTimer>

namespace {

using Command = ControlRequest::Command;

} // namespace

ControlDispatcher::ControlDispatcher(WorkingDay& day, std::function<void()> showReport)
    : m_day(day), m_showReport(std::move(showReport))
{
}

// Not done when the timers or the options could not be written, as the window says it.
ControlReply ControlDispatcher::saved(bool saved)
{
    QStringList failures;
    if (!saved)
        failures << m_day.saveFailure();
    if (!m_day.optionsSaved())
        failures << m_day.optionsSaveFailure();
    if (failures.isEmpty())
        return {};
    return ControlReply::failure(failures.join(u'\n').replace(u'\n', u' ').simplified());
}

// A command line the front end passed on as it was typed: read here as it would be there.
ControlReply ControlDispatcher::handleCommandLine(const QStringList& arguments)
{
    const CommandLine line(arguments);
    if (line.action() != CommandLine::Action::RunBoard)
        return CommandLineRunner::answer(line, m_day.dataDir(),
                                         [this](const ControlRequest& r) { return handle(r); });
    // A second start: this board shows its window instead.
    if (m_day.hasEnded())
        return {false, {}, QStringLiteral("tallywick: The board is closing.\n"), 1};
    m_day.show();
    if (line.request().command == ControlRequest::Command::ShowReport && m_showReport)
        m_showReport();
    return {true,
            {},
            QStringLiteral("Tallywick is already running on %1; showing its window.\n")
                .arg(m_day.dataDir()),
            0};
}

// A command that ended a run or corrected a time is not done when the record could not
// reach the history: the day keeps it for the next append.
ControlReply ControlDispatcher::recorded(ControlReply reply)
{
    if (m_day.pendingHistory() == 0)
        return reply;
    reply.done = false;
    reply.error = (reply.output.trimmed() + u' ' + m_day.historyFailure()).trimmed();
    reply.output.clear();
    return reply;
}

ControlReply ControlDispatcher::replyTo(const CommandRules::Result& result)
{
    if (!result.done)
        return ControlReply::failure(result.text);
    return {true, result.text + u'\n', {}};
}

template <> ControlReply ControlDispatcher::carryOut<Command::List>(const ControlRequest& request)
{
    return {true, BoardListing::list(m_day.board(), m_day.notes(), request.format), {}};
}

template <> ControlReply ControlDispatcher::carryOut<Command::Start>(const ControlRequest& request)
{
    return replyTo(CommandRules::start(m_day, request.slot, request.title));
}

template <> ControlReply ControlDispatcher::carryOut<Command::Stop>(const ControlRequest& request)
{
    const ControlReply reply = replyTo(CommandRules::stop(m_day, request.slot, request.title));
    return reply.done ? recorded(reply) : reply;
}

template <> ControlReply ControlDispatcher::carryOut<Command::StopAll>(const ControlRequest&)
{
    CommandRules::stopAll(m_day);
    return recorded({});
}

template <> ControlReply ControlDispatcher::carryOut<Command::Save>(const ControlRequest&)
{
    return saved(m_day.save());
}

template <> ControlReply ControlDispatcher::carryOut<Command::Show>(const ControlRequest&)
{
    m_day.show();
    return {};
}

template <> ControlReply ControlDispatcher::carryOut<Command::ShowReport>(const ControlRequest&)
{
    m_day.show();
    if (m_showReport)
        m_showReport();
    return {};
}

// As the Hide button: the window goes to the tray even when the save failed.
template <> ControlReply ControlDispatcher::carryOut<Command::Hide>(const ControlRequest&)
{
    return saved(m_day.hide(WorkingDay::Asker::Nobody));
}

// As Close: a failed save keeps the board open, and no one is there to say "close anyway".
// While a question waits maybe nobody is there to answer it: the day ends as on a signal,
// whatever the save did. It ends after the answer has gone out.
template <> ControlReply ControlDispatcher::carryOut<Command::Quit>(const ControlRequest&)
{
    const bool asking = m_day.isAsking();
    const bool savedNow = m_day.save();
    if (!savedNow && !asking)
        return saved(false);
    QTimer::singleShot(0, &m_day, [this] { m_day.closeWithoutAsking(); });
    return saved(savedNow);
}

template <> ControlReply ControlDispatcher::carryOut<Command::Report>(const ControlRequest& request)
{
    return ReportCommand::answer(request, m_day.dataDir(), &m_day.board());
}

template <> ControlReply ControlDispatcher::carryOut<Command::Idle>(const ControlRequest& request)
{
    if (!m_day.answerAway(request.answer))
        return ControlReply::failure(QStringLiteral("No question about a time away is waiting."));
    // Its corrections, and with remove-stop the runs it ends, go to the history.
    return recorded({});
}

template <std::size_t... Numbers>
constexpr std::array<ControlDispatcher::Handler, sizeof...(Numbers)>
ControlDispatcher::handlers(std::index_sequence<Numbers...>)
{
    return {&ControlDispatcher::carryOut<Command(Numbers)>...};
}

ControlReply ControlDispatcher::handle(const ControlRequest& request)
{
    if (request.arguments)
        return handleCommandLine(*request.arguments);
    if (m_day.hasEnded())
        return ControlReply::failure(QStringLiteral("The board is closing."));
    // Until the board is loaded there is nothing to read or change: only --show (which
    // brings the question forward) and --quit (which answers it) have a meaning.
    if (!m_day.isOpen() && request.command != Command::Show && request.command != Command::Quit)
        return ControlReply::failure(QStringLiteral("the board is waiting for an answer"));
    static constexpr std::array<Handler, CommandTable::Count> byCommand =
        handlers(std::make_index_sequence<CommandTable::Count>());
    return (this->*byCommand[std::size_t(request.command)])(request);
}
