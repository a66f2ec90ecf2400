// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "CommandLineRunner.h"

#include "BoardListing.h"
#include "CommandLine.h"
#include "ReportCommand.h"
#include "app/control/ControlClient.h"
#include "app/control/DataDirectory.h"
#include "storage/PrintableText.h"

#include "board/LocaleTexts.h"
#include "board/TimerBoard.h"
#include "storage/NoteStore.h"
#include "storage/RecoveryState.h"
#include "storage/TimersFile.h"

#include <cstdio>

namespace {

// Gives true only when every byte was taken and the flush worked. A write error such as a full
// disk may show up only at the flush, because stdio buffers the bytes first. Empty text writes
// nothing and still counts as success, so run() can print both texts of a reply without testing
// them.
bool print(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = PrintableText::wellFormed(text).toUtf8();
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream) ==
               size_t(bytes.size()) &&
           std::fflush(stream) == 0;
}

// One line on stderr, which no title in it can turn into several or into terminal codes.
QString errorLine(const QString& text)
{
    // The newline is outside the text given to forTerminal, so the line end added here is not
    // filtered with the message.
    return QStringLiteral("tallywick: %1\n").arg(PrintableText::forTerminal(text));
}

ControlReply printed(int exitCode, const QString& output, const QString& error = {})
{
    // done follows from the exit code, so the two cannot disagree: 0 gives done, 1 and 2 give not
    // done.
    return {exitCode == 0, output, error, exitCode};
}

// The board as last saved, for --list with no board running; or, when the last run did not
// end normally, the board it left, which the next start offers to restore.
QString savedList(const QString& dataDir, ControlRequest::Format format)
{
    TimerBoard board;
    if (const std::optional<RecoveryState> recovered = RecoveryState::load(dataDir)) {
        recovered->applyTo(board);
        // The notice goes to stderr so that stdout holds the list alone, which a program reading
        // --list from a pipe depends on.
        print(stderr,
              errorLine(QStringLiteral("Tallywick did not close normally; this is the "
                                       "board as it was at %1 on %2, not restored yet.")
                            .arg(timeOfDayText(recovered->when), shortDateText(recovered->when))));
    } else {
        TimersFile(dataDir).load(board);
    }
    return BoardListing::list(board, NoteStore(dataDir), format);
}

} // namespace

namespace CommandLineRunner {

ControlReply answer(const CommandLine& line, const QString& dataDir, const Board& board)
{
    switch (line.action()) {
    case CommandLine::Action::Help:
        return printed(0, CommandLine::helpText(dataDir));
    case CommandLine::Action::Version:
        return printed(0, CommandLine::versionText());
    case CommandLine::Action::UsageError:
        return printed(2, {},
                       errorLine(line.errorText()) + QStringLiteral("Try 'tallywick --help'.\n"));
    case CommandLine::Action::RunBoard:
    case CommandLine::Action::Control:
        break;
    }
    // Tested before the board is called, so a command that is too long is never sent and ends as a
    // usage error with exit code 2.
    if (!line.request().fitsTheChannel())
        return printed(2, {},
                       errorLine(QLatin1String(ProgramRules::TooLongCommandLine)) +
                           QStringLiteral("Try 'tallywick --help'.\n"));
    const ControlReply reply = board(line.request());
    // Keeps one text of the two: a reply that is done loses its error text, and one that is not
    // done loses its output and gets exit code 1, whatever code it carried.
    const auto asPrinted = [](const ControlReply& r) {
        return r.done ? printed(0, r.output) : printed(1, {}, errorLine(r.error));
    };
    if (reply.later) {
        ControlReply deferred;
        // The work stays undone here and is only wrapped, so its result gets the same form and
        // exit code as an immediate reply. later is copied into the closure because reply ends
        // with this function.
        deferred.later = [later = reply.later, asPrinted] { return asPrinted(later()); };
        return deferred;
    }
    return asPrinted(reply);
}

int run(const CommandLine& line, const DataDirectory& directory)
{
    const QString dataDir = directory.path();
    const Board throughTheSocket = [&dataDir](const ControlRequest& request) {
        const ControlClient::Outcome outcome = ControlClient(dataDir).send(request);
        switch (outcome.status) {
        // The order of the tests matters: whatever needs no board and is not a report is answered
        // with the saved list. Another command that works without a board needs its own test
        // before that last return.
        case ControlClient::Status::NotRunning:
            if (request.needsRunningBoard())
                return ControlReply::failure(
                    QStringLiteral("Tallywick is not running on %1.").arg(dataDir));
            // With nullptr for the board the report comes back finished. That is needed here,
            // because run() prints the reply and does not call later.
            if (request.command == ControlRequest::Command::Report)
                return ReportCommand::answer(request, dataDir, nullptr);
            return ControlReply{true, savedList(dataDir, request.format), {}};
        case ControlClient::Status::Failed:
            return ControlReply::failure(outcome.error);
        case ControlClient::Status::Answered:
            break;
        }
        return outcome.reply;
    };
    const ControlReply reply = answer(line, dataDir, throughTheSocket);
    // Output that could not be written makes the exit code 1 even when the command itself was
    // done, so a script does not take a truncated list for a whole one.
    if (!print(stdout, reply.output)) {
        print(stderr, errorLine(QStringLiteral("the output could not be written")));
        return 1;
    }
    print(stderr, reply.error);
    return reply.exitStatus();
}

} // namespace CommandLineRunner
