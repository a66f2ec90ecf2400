#pragma once

#include "ControlReply.h"
#include "ControlRequest.h"

#include <QString>

// The command line's end of the control channel: sends one request to the board running on
// the data directory and waits a bounded time for its answer. Needs no application object.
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

    // How long to wait for the answer once connected: a board that has just started first
    // builds its window.
    static constexpr int AnswerTimeoutMs = 5000;

    explicit ControlClient(const QString& dataDir) : m_dataDir(dataDir) {}

    Outcome send(const ControlRequest& request, int answerTimeoutMs = AnswerTimeoutMs) const;

private:
    QString m_dataDir;
};
