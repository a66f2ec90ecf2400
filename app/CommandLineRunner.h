#pragma once

class CommandLine;
class DataDirectory;

// Everything the command line does without opening a board: help, version, usage errors
// and the commands for a running board. Needs no display and no application object.
namespace CommandLineRunner {

// The exit code: 0 done, 1 not done (the reason on stderr), 2 a usage error.
int run(const CommandLine& line, const DataDirectory& directory);

} // namespace CommandLineRunner
