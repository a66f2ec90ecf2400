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

} // namespace FrontEnd
