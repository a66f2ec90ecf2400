// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "CommandLine.h"
#include "CommandLineRunner.h"
#include "app/control/DataDirectory.h"
#include "app/control/ProgramRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

// The commands that need no board running (--list, --report, --help, --version, a usage
// error, and the commands a board would take, which are not done without one), with QtCore
// alone: the front end starts this program for them, so they load no GUI library.
int main(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine line(arguments);
    const QString executable = DataDirectory::currentExecutable();
    if (line.action() == CommandLine::Action::RunBoard) {
        // A line the front end could not tell from a command, which starts a board after all.
        const QByteArray board =
            QFile::encodeName(QFileInfo(executable)
                                  .absoluteDir()
                                  .filePath(QLatin1String(ProgramRules::BoardProgram)));
        ::execv(board.constData(), argv);
        std::fprintf(stderr, "tallywick: cannot start %s: %s\n", board.constData(),
                     std::strerror(errno));
        return 1;
    }
    const DataDirectory directory = DataDirectory::resolve(line.dataDir(), executable);
    if (line.action() == CommandLine::Action::Control && directory.path().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(directory.prepare()));
        return 1;
    }
    return CommandLineRunner::run(line, directory);
}
