#include "BoardControl.h"

#include "BoardListing.h"
#include "CommandRules.h"

#include "windows/MainWindow.h"

#include <QTimer>

BoardControl::BoardControl(MainWindow& window, const QString& dataDir)
    : m_window(window), m_notes(dataDir)
{
}

ControlReply BoardControl::saved(ControlReply reply)
{
    if (!m_window.saveTimers())
        return ControlReply::failure(m_window.saveFailureText().replace(u'\n', u' ').simplified());
    return reply;
}

ControlReply BoardControl::handle(const ControlRequest& request)
{
    using Command = ControlRequest::Command;
    if (m_window.isUnloaded())
        return ControlReply::failure(QStringLiteral("The board is closing."));
    TimerBoard& board = m_window.board();
    switch (request.command) {
    case Command::List:
        return {true, BoardListing::list(board, m_notes, request.format), {}};
    case Command::Start:
    case Command::Stop: {
        const CommandRules::Result result = request.command == Command::Start
                                                ? CommandRules::start(board, request)
                                                : CommandRules::stop(board, request);
        return result.done ? ControlReply{true, result.text + u'\n', {}}
                           : ControlReply::failure(result.text);
    }
    case Command::StopAll:
        CommandRules::stopAll(board);
        return {};
    case Command::Save:
        return saved({});
    case Command::Show:
        m_window.restoreWindow();
        return {};
    case Command::Hide: {
        // As the Hide button: the window goes to the tray even when the save failed.
        const ControlReply reply = saved({});
        m_window.hideToTray();
        return reply;
    }
    case Command::Quit: {
        // As Close: a failed save keeps the board open, and no one is there to say
        // "close anyway". The close runs after the answer has gone out.
        const ControlReply reply = saved({});
        if (reply.done)
            QTimer::singleShot(0, &m_window, [this] { m_window.close(); });
        return reply;
    }
    }
    return ControlReply::failure(QStringLiteral("The request is not understood."));
}
