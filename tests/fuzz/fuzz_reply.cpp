// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

// Any bytes as a running board's answer to a client (the front end or the window program):
// reading must neither crash, nor wait, nor take more memory than the answer says, and an
// answer taken is exactly the texts its first line announced, from the bytes after that line.

#include "FuzzFiles.h"
#include "app/control/AnswerReader.h"
#include "app/control/ProgramRules.h"

#include <cerrno>
#include <string>

#include <sys/socket.h>
#include <unistd.h>

using FuzzFiles::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The whole input fits a socket's buffer (libFuzzer keeps inputs to a few KiB): written
    // at once and closed, so the reader never waits for more.
    int ends[2];
    check(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0, "no socket pair");
    int buffer = 1 << 20;
    ::setsockopt(ends[1], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    check(size <= 256 * 1024, "an input larger than the socket takes at once");
    check(::write(ends[1], data, size) == ssize_t(size), "the input could not be written");
    ::shutdown(ends[1], SHUT_WR);

    AnswerReader::Answer answer;
    const std::string problem = AnswerReader::read(ends[0], AnswerReader::monotonicMs(),
                                                   ProgramRules::AnswerTimeoutMs, &answer);
    ::close(ends[0]);
    ::close(ends[1]);

    check(!problem.empty() || (answer.exitCode >= 0 && answer.exitCode <= 255),
          "an exit code outside 0 to 255 was taken");
    if (!problem.empty())
        return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t headEnd = input.find('\n');
    check(headEnd != std::string::npos && headEnd <= size_t(ProgramRules::MaxHeadSize),
          "an answer was taken without its first line");
    check(input.compare(headEnd + 1, std::string::npos, answer.out + answer.err) == 0,
          "the texts taken are not the bytes after the first line");
    return 0;
}
