// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include "app/control/ControlReply.h"
#include "app/control/ControlRequest.h"

#include <functional>

class CommandLine;
class DataDirectory;

// Everything the command line does without opening a board: help, version, usage errors
// and the commands for a running board. Needs no display and no application object.
namespace CommandLineRunner {

// Carries out one command and gives its answer.
using Board = std::function<ControlReply(const ControlRequest&)>;

// What the command line prints and its exit code, in reply.output, reply.error and
// reply.exitCode: 0 done, 1 not done (the reason on stderr), 2 a usage error. The same
// whether the front end's process or the running board reads the command line.
ControlReply answer(const CommandLine& line, const QString& dataDir, const Board& board);

// Reads the command line here and prints the answer; the exit code.
int run(const CommandLine& line, const DataDirectory& directory);

} // namespace CommandLineRunner
