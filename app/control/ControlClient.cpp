// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "ControlClient.h"

#include "AnswerReader.h"
#include "ControlSocket.h"
#include "storage/SystemError.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

ControlClient::Outcome ControlClient::send(const ControlRequest& request, int answerTimeoutMs) const
{
    const ControlSocket socket(m_dataDir);
    const auto failed = [&socket](const QString& why) {
        return Outcome{Status::Failed, {}, QStringLiteral("%1: %2").arg(socket.path(), why)};
    };
    if (!socket.error().isEmpty())
        return failed(socket.error());

    const int fd = ControlSocket::newSocket();
    if (fd < 0)
        return failed(systemErrorText(errno));
    // Closing is how the board learns that nobody waits any more.
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    // One deadline for the whole exchange up to the answer's first line; the board is told
    // a moment that comes sooner.
    const long long began = AnswerReader::monotonicMs();
    ControlRequest timed = request;
    timed.deadline = began + std::max(1, answerTimeoutMs - AnswerTravelMs);
    const auto left = [&] { return AnswerReader::remainingMs(began, answerTimeoutMs); };

    // A full backlog refuses a non-blocking connect for a moment; anything else is final.
    while (::connect(fd, socket.address(), socket.addressLength()) != 0) {
        if (errno == ENOENT || errno == ECONNREFUSED)
            return {Status::NotRunning, {}, {}};
        if (errno != EAGAIN && errno != EINTR)
            return failed(systemErrorText(errno));
        if (left() == 0)
            return failed(QStringLiteral("the running Tallywick takes no connection"));
        ::usleep(2000);
    }
    if (!ControlSocket::peerIsThisUser(fd))
        return failed(QStringLiteral("the socket belongs to another user; not using it"));

    QByteArray out = timed.toLine();
    while (!out.isEmpty()) {
        if (!AnswerReader::waitFor(fd, POLLOUT, left()))
            return failed(QString::fromStdString(AnswerReader::noAnswer(answerTimeoutMs)));
        const ssize_t n = ::send(fd, out.constData(), size_t(out.size()), MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n < 0)
            return failed(systemErrorText(errno));
        out.remove(0, n);
    }

    AnswerReader::Answer answer;
    const std::string problem = AnswerReader::read(fd, began, answerTimeoutMs, &answer);
    if (!problem.empty())
        return failed(QString::fromLocal8Bit(problem));
    ControlReply reply{answer.exitCode == 0, QString::fromUtf8(answer.out),
                       QString::fromUtf8(answer.err), timed.arguments ? answer.exitCode : -1};
    return {Status::Answered, reply, {}};
}
