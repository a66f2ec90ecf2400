// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include "ControlReply.h"
#include "ControlRequest.h"
#include "ProgramRules.h"

#include <QString>

// The command line's end of the control channel: sends one request to the board running on
// the data directory and waits a bounded time for its answer. Needs no application object.
//
// The request carries the moment the client stops waiting, a little before it does, and
// the board acts on no request past that moment or whose client has hung up: a command
// that reports "no answer" was not done and will not be done later.
class ControlClient
{
public:
    enum class Status
    {
        Answered,
        // No board listens on the data directory.
        NotRunning,
        // Something listens but the exchange failed: the reason is in error.
        Failed,
    };
    struct Outcome
    {
        Status status = Status::Failed;
        ControlReply reply;
        QString error;
    };
    // How long to wait for the answer: a board that has just started first builds its
    // window.
    static constexpr int AnswerTimeoutMs = ProgramRules::AnswerTimeoutMs;
    // How much sooner the board's deadline falls than the client's, for the answer to
    // travel back.
    static constexpr int AnswerTravelMs = ProgramRules::AnswerTravelMs;
    explicit ControlClient(const QString& dataDir) : m_dataDir(dataDir) {}

    // The whole answer comes within ProgramRules::WholeAnswerTimeoutMs of the request and
    // holds at most ProgramRules::MaxTextsSize bytes of texts. It is read whole before the
    // caller prints it: a reader that pauses (a pager) must not hold up the board, which
    // drops a client that stops reading.
    Outcome send(const ControlRequest& request, int answerTimeoutMs = AnswerTimeoutMs) const;

private:
    QString m_dataDir;
};
