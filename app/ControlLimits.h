// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

// The bounds of one exchange on the control channel, kept alike by its two clients: the
// front end in plain C++ and the window program's. No Qt here: the front end loads none.
namespace ControlLimits {

// How long to wait for the answer's first line: a board that has just started first builds
// its window.
constexpr int AnswerTimeoutMs = 5000;
// How much sooner the board's deadline falls than the client's, for the answer to travel
// back.
constexpr int AnswerTravelMs = 500;
// The whole answer, its texts included, arrives within this time of the request: the board
// has the texts ready before it sends the first line, and a local socket carries the
// largest in about a second.
constexpr int WholeAnswerTimeoutMs = 15000;
// The longest request line the board accepts, its end included: room for any title a
// user types. A longer command line is a usage error, said as TooLongCommandLine.
constexpr int MaxRequestSize = 64 * 1024;
constexpr const char* TooLongCommandLine = "the command line is longer than the 64 KiB a "
                                           "command may be";
// The longest first line a client reads.
constexpr int MaxHeadSize = 4096;
// The most bytes the texts of an answer may hold, 512 MiB: more than the board can send
// (ten slots, each with a title and a note of at most 4 MiB, every byte escaped as six in
// JSON), far less than what would take the machine's memory.
constexpr long long MaxTextsSize = 512LL * 1024 * 1024;

} // namespace ControlLimits
