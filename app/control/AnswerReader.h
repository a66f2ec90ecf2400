// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

// The one reader of a running board's answer (ControlReply's form: a first line
// {"exit":N,"out":N,"err":N}, then the two texts' bytes), in plain C++ with no Qt: the front
// end reads with it, and so does the window program's ControlClient, so that the answer's
// bounds and checks are kept once, those of ProgramRules.
#include <optional>
#include <string>
#include <string_view>

namespace AnswerReader {

struct Head
{
    int exitCode = 0;
    long long outSize = 0;
    long long errSize = 0;
};
// The first line, its end removed: a JSON object of the three fields, each once and in any
// order, each a whole number (the exit code 0 to 255, the sizes up to 2^53) as the board
// writes them; nothing for anything else.
std::optional<Head> headFromLine(std::string_view line);

// The exit code and the texts for standard output and standard error.
struct Answer
{
    int exitCode = 0;
    std::string out;
    std::string err;
};
// Reads the answer from the connected socket fd to a request sent at began (ms of
// CLOCK_MONOTONIC): the first line within answerTimeoutMs of it, the whole answer within
// ProgramRules::WholeAnswerTimeoutMs, the texts at most ProgramRules::MaxTextsSize bytes.
// Empty, or why there is no answer to pass on, said for a person.
std::string read(int fd, long long began, int answerTimeoutMs, Answer* answer);

// Why there is no answer when the first line did not come within answerTimeoutMs.
std::string noAnswer(int answerTimeoutMs);

// Now, in ms of CLOCK_MONOTONIC.
long long monotonicMs();
// What is left of timeoutMs since began, a moment of monotonicMs(); 0 once it has passed.
int remainingMs(long long began, int timeoutMs);
// Waits until the socket fd is ready for poll's events, at most timeoutMs; false when it is
// not.
bool waitFor(int fd, short events, int timeoutMs);

} // namespace AnswerReader
