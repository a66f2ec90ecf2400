/*
 * Carries out a parsed command line and turns the result into an exit code. Help, version and
 * usage errors are answered at once; a command goes through ControlClient to the running board,
 * and its reply is printed. When no board runs, a request that can do without one is answered from
 * the saved timers instead. Text passes through PrintableText before it is written.
 */
#include "CommandLineRunner.h"

#include "BoardListing.h"
#include "CommandLine.h"
#include "ControlClient.h"
#include "DataDirectory.h"
#include "PrintableText.h"

#include "board/TimerBoard.h"
#include "storage/NoteStore.h"
#include "storage/TimersFile.h"

#include <cstdio>

namespace {

bool write(std::FILE* stream, const char* data, qsizetype size)
{
    return std::fwrite(data, 1, size_t(size), stream) == size_t(size);
}

bool print(std::FILE* stream, const QString& text)
{
    // Made well-formed before encoding, so the stream receives valid UTF-8.
    const QByteArray bytes = PrintableText::wellFormed(text).toUtf8();
    // The flush belongs to the result: a full disk or closed pipe may show only when the buffer is
    // written out, and the exit code must still reflect it.
    return write(stream, bytes.constData(), bytes.size()) && std::fflush(stream) == 0;
}

// One line on stderr, which no title in it can turn into several or into terminal codes.
int fail(const QString& text)
{
    print(stderr, QStringLiteral("tallywick: %1\n").arg(PrintableText::forTerminal(text)));
    return 1;
}

// The board as last saved, for --list with no board running.
QString savedList(const DataDirectory& directory, ControlRequest::Format format)
{
    // A temporary board, filled from the file and gone after the listing is built.
    TimerBoard board;
    TimersFile(directory.path()).load(board);
    return BoardListing::list(board, NoteStore(directory.path()), format);
}

} // namespace

int CommandLineRunner::run(const CommandLine& line, const DataDirectory& directory)
{
    switch (line.action()) {
    case CommandLine::Action::Help:
        print(stdout, CommandLine::helpText(directory.path()));
        return 0;
    case CommandLine::Action::Version:
        print(stdout, CommandLine::versionText());
        return 0;
    case CommandLine::Action::UsageError:
        print(stderr, QStringLiteral("tallywick: %1\nTry 'tallywick --help'.\n")
                          .arg(PrintableText::forTerminal(line.errorText())));
        return 2;
    // RunBoard is treated like Control here and sends the line's request as it stands.
    case CommandLine::Action::RunBoard:
    case CommandLine::Action::Control:
        break;
    }

    const ControlRequest& request = line.request();
    const ControlClient::Outcome outcome = ControlClient(directory.path()).send(request);
    switch (outcome.status) {
    case ControlClient::Status::NotRunning:
        if (request.needsRunningBoard())
            return fail(QStringLiteral("Tallywick is not running on %1.").arg(directory.path()));
        if (!print(stdout, savedList(directory, request.format)))
            return fail(QStringLiteral("the list could not be written"));
        return 0;
    case ControlClient::Status::Failed:
        return fail(outcome.error);
    case ControlClient::Status::Answered:
        break;
    }
    if (!outcome.reply.done)
        return fail(outcome.reply.error);
    // A command without output prints zero bytes, which counts as success: 0 written equals 0
    // wanted.
    if (!print(stdout, outcome.reply.output))
        return fail(QStringLiteral("the output could not be written"));
    return 0;
}
