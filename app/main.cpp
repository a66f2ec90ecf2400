#include "BoardLauncher.h"
#include "CommandLine.h"
#include "CommandLineRunner.h"
#include "DataDirectory.h"

#include <QStringList>

#include <cstdio>

// The program users call. It links QtCore only: every command is done here, and only a
// start that needs the window becomes the board program.
int main(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine line(arguments);
    const QString executable = DataDirectory::currentExecutable();
    const DataDirectory directory = DataDirectory::resolve(line.dataDir(), executable);
    if (line.action() != CommandLine::Action::RunBoard)
        return CommandLineRunner::run(line, directory);

    // A --data-dir given is resolved the same way by the board, in the same directory.
    const QString failure = BoardLauncher::exec(
        argv, executable, line.dataDir().isEmpty() ? directory.path() : QString());
    std::fprintf(stderr, "tallywick: cannot open the board: %s.\n", qPrintable(failure));
    return 1;
}
