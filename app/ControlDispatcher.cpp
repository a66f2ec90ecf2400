#include "ControlDispatcher.h"

#include "BoardCommands.h"

#include "day/WorkingDay.h"

#include <QTimer>

ControlDispatcher::ControlDispatcher(WorkingDay& day) : m_day(day) {}

ControlReply ControlDispatcher::saved(bool saved)
{
    if (!saved)
        return ControlReply::failure(m_day.saveFailure().replace(u'\n', u' ').simplified());
    return {};
}

ControlReply ControlDispatcher::handle(const ControlRequest& request)
{
    using Command = ControlRequest::Command;
    if (m_day.hasEnded())
        return ControlReply::failure(QStringLiteral("The board is closing."));
    TimerBoard& board = m_day.board();
    switch (request.command) {
    case Command::List:
        return {true, BoardCommands::list(board, m_day.notes(), request.format), {}};
    case Command::Start: {
        const BoardCommands::Result result = BoardCommands::start(board, request.title);
        return result.done ? ControlReply{} : ControlReply::failure(result.error);
    }
    case Command::Stop: {
        const BoardCommands::Result result = BoardCommands::stop(board, request.title);
        return result.done ? ControlReply{} : ControlReply::failure(result.error);
    }
    case Command::StopAll:
        BoardCommands::stopAll(board);
        return {};
    case Command::Save:
        return saved(m_day.save());
    case Command::Show:
        m_day.show();
        return {};
    case Command::Hide:
        // As the Hide button: the window goes to the tray even when the save failed.
        return saved(m_day.hide(WorkingDay::Asker::Nobody));
    case Command::Quit: {
        // As Close: a failed save keeps the board open, and no one is there to say
        // "close anyway". The day ends after the answer has gone out.
        if (!m_day.save())
            return saved(false);
        QTimer::singleShot(0, &m_day, [this] { m_day.end(); });
        return {};
    }
    }
    return ControlReply::failure(QStringLiteral("The request is not understood."));
}
