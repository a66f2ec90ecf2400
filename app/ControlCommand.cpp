/*
 * Runs a parsed command line, printing as it goes and returning the exit code: 0 done, 1 not done,
 * 2 a usage error. Help, version and usage errors end before the socket is touched. Other requests
 * go to the running board, or to the files on disk when none listens. CommandLineRunner has
 * similar steps and texts of its own, so a change of wording here does not reach it.
 */
#include "ControlCommand.h"

#include "BoardCommands.h"
#include "CommandLine.h"
#include "ControlClient.h"
#include "DataDirectory.h"

#include "board/LocaleTexts.h"
#include "board/TimerBoard.h"
#include "storage/NoteStore.h"
#include "storage/RecoveryState.h"
#include "storage/TimersFile.h"

#include <cstdio>

namespace {

void print(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    // Flushed at once, so that texts on stdout and stderr come out in the order of the calls.
    std::fflush(stream);
}

// Returns the exit code for "not done", so a caller can report and leave in one statement.
int fail(const QString& text)
{
    print(stderr, QStringLiteral("tallywick: %1\n").arg(text));
    return 1;
}

// The board as last saved, for --list with no board running; or, when the last run did not
// end normally, the board it left, which the next start offers to restore.
QString savedList(const DataDirectory& directory, ControlRequest::Format format)
{
    TimerBoard board;
    // The recovery state goes before the timers file, which is not read when there is one.
    if (const std::optional<RecoveryState> recovered = RecoveryState::load(directory.path())) {
        recovered->applyTo(board);
        print(stderr, QStringLiteral("tallywick: Tallywick did not close normally; this is the "
                                     "board as it was at %1 on %2, not restored yet.\n")
                          .arg(timeOfDayText(recovered->when), shortDateText(recovered->when)));
    } else {
        TimersFile(directory.path()).load(board);
    }
    return BoardCommands::list(board, NoteStore(directory.path()), format);
}

} // namespace

int ControlCommand::run(const CommandLine& line, const DataDirectory& directory)
{
    // Each case up to the usage error returns, so only the last two reach the request below.
    switch (line.action()) {
    case CommandLine::Action::Help:
        print(stdout, line.helpText(directory.path()));
        return 0;
    case CommandLine::Action::Version:
        print(stdout, CommandLine::versionText());
        return 0;
    case CommandLine::Action::UsageError:
        print(stderr,
              QStringLiteral("tallywick: %1\nTry 'tallywick --help'.\n").arg(line.errorText()));
        return 2;
    case CommandLine::Action::RunBoard:
    case CommandLine::Action::Control:
        break;
    }

    const ControlRequest& request = line.request();
    // Blocks until the answer is read whole or the wait runs out; by default about 5 seconds for
    // its first line.
    const ControlClient::Outcome outcome = ControlClient(directory.path()).send(request);
    switch (outcome.status) {
    case ControlClient::Status::NotRunning:
        // Asked before the saved files are read, since they cannot start, stop or show anything.
        if (request.needsRunningBoard())
            return fail(QStringLiteral("Tallywick is not running on %1.").arg(directory.path()));
        print(stdout, savedList(directory, request.format));
        return 0;
    case ControlClient::Status::Failed:
        return fail(outcome.error);
    case ControlClient::Status::Answered:
        break;
    }
    // An answer that arrived can still be a refusal, such as a full board, and then its reason
    // goes to stderr.
    if (!outcome.reply.done)
        return fail(outcome.reply.error);
    print(stdout, outcome.reply.output);
    return 0;
}
