// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

// The program users call, in plain C++ with no Qt at all: loading QtCore alone costs more
// than a whole command. It finds the data directory, passes the command line as it was
// typed to the board running there and prints the board's answer. Whatever it cannot do so
// (no board runs, an unusual command line, no window yet) it leaves to the window program,
// in the same process: that reads the command line with the program's one parser.
#include <string>

namespace FrontEnd {

int run(int argc, char* argv[]);

// A running board's answer to a command: the exit code and the texts for standard output
// and standard error.
struct Answer
{
    int exitCode = 0;
    std::string out;
    std::string err;
};
// Reads the answer from the connected socket fd to a request sent at began (ms of
// CLOCK_MONOTONIC), bounded as ProgramRules says. Empty, or why there is no answer to pass
// on, said for a person.
std::string readAnswer(int fd, long long began, Answer* answer);

} // namespace FrontEnd
