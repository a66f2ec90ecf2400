// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// The running board's answer to one request: a line of JSON with an exit code and the
// sizes of two texts, then the texts' bytes: {"exit": 0, "out": N, "err": M}, N bytes for
// standard output, M for standard error. The texts follow the line rather than sit in it,
// so an output of any size arrives as it is, and a client needs no JSON reader to pass it on.
// AnswerReader reads it.
struct ControlReply
{
    bool done = true;
    QString output;
    // Why not done; for a request of arguments, everything for standard error.
    QString error;
    // For a request of arguments, the exit code of the command line; else done gives 0 or 1.
    int exitCode = -1;
    // Work that makes the reply and may take long (a report of years): the server runs it
    // off the event loop's thread, so that the board's tick and the other commands go on,
    // and answers with what it returns. While set, the fields above are not the answer.
    std::function<ControlReply()> later = nullptr;

    static ControlReply failure(const QString& error) { return {false, {}, error}; }

    int exitStatus() const { return exitCode >= 0 ? exitCode : (done ? 0 : 1); }
    // The line and the texts after it.
    QByteArray toBytes() const;
};
