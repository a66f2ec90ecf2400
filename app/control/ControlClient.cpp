// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "ControlClient.h"

#include "ControlSocket.h"
#include "storage/SystemError.h"

#include <QDeadlineTimer>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace {

// Waits until fd is ready for events or the deadline passes.
bool waitFor(int fd, short events, const QDeadlineTimer& deadline)
{
    for (;;) {
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, int(deadline.remainingTime()));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

} // namespace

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
    const QDeadlineTimer deadline(answerTimeoutMs);
    const QDeadlineTimer wholeAnswer(ProgramRules::WholeAnswerTimeoutMs);
    ControlRequest timed = request;
    timed.deadline =
        ControlRequest::monotonicNowMs() + std::max(1, answerTimeoutMs - AnswerTravelMs);
    const QString noAnswer =
        QStringLiteral("no answer from the running Tallywick within %1 s; it will not act on "
                       "the command now")
            .arg(answerTimeoutMs / 1000.0);

    // A full backlog refuses a non-blocking connect for a moment; anything else is final.
    while (::connect(fd, socket.address(), socket.addressLength()) != 0) {
        if (errno == ENOENT || errno == ECONNREFUSED)
            return {Status::NotRunning, {}, {}};
        if (errno != EAGAIN && errno != EINTR)
            return failed(systemErrorText(errno));
        if (deadline.hasExpired())
            return failed(QStringLiteral("the running Tallywick takes no connection"));
        ::usleep(2000);
    }
    if (!ControlSocket::peerIsThisUser(fd))
        return failed(QStringLiteral("the socket belongs to another user; not using it"));

    QByteArray out = timed.toLine();
    while (!out.isEmpty()) {
        if (!waitFor(fd, POLLOUT, deadline))
            return failed(noAnswer);
        const ssize_t n = ::send(fd, out.constData(), size_t(out.size()), MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n < 0)
            return failed(systemErrorText(errno));
        out.remove(0, n);
    }

    // 1. The first line: done or not, and how much output follows.
    QByteArray in;
    char chunk[65536];
    const auto readSome = [&](const QDeadlineTimer& until) -> ssize_t {
        for (;;) {
            if (!waitFor(fd, POLLIN, until))
                return -2;
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            return n;
        }
    };
    qsizetype end = -1;
    while (end < 0) {
        const ssize_t n = readSome(deadline);
        if (n == -2)
            return failed(noAnswer);
        if (n < 0)
            return failed(systemErrorText(errno));
        if (n == 0)
            return failed(QStringLiteral("the running Tallywick closed the connection without "
                                         "an answer"));
        in.append(chunk, n);
        end = in.indexOf('\n');
        if (end < 0 && in.size() > ControlReply::MaxLineSize)
            return failed(QStringLiteral("the answer is not understood"));
    }
    const std::optional<ControlReply::Head> head = ControlReply::headFromLine(in.left(end));
    if (!head)
        return failed(QStringLiteral("the answer is not understood"));
    in.remove(0, end + 1);

    // 2. The texts, bounded in size and time. Each size is at most 2^53, so the sum is exact.
    const qint64 size = head->outputSize + head->errorSize;
    if (size > ProgramRules::MaxTextsSize)
        return failed(QStringLiteral("the answer is larger than %1 MiB, more than Tallywick "
                                     "ever sends")
                          .arg(ProgramRules::MaxTextsSize >> 20));
    if (in.size() > size)
        return failed(QStringLiteral("the answer is not understood"));
    QByteArray texts = in;
    texts.reserve(qsizetype(std::min<qint64>(size, 64 * 1024 * 1024)));
    while (texts.size() < size) {
        const ssize_t n = readSome(wholeAnswer);
        if (n == -2)
            return failed(QStringLiteral("the answer did not come whole within %1 s")
                              .arg(ProgramRules::WholeAnswerTimeoutMs / 1000));
        if (n < 0)
            return failed(systemErrorText(errno));
        if (n == 0 || n > size - texts.size())
            return failed(QStringLiteral("the answer was cut short"));
        texts.append(chunk, n);
    }
    ControlReply reply{head->exitCode == 0,
                       QString::fromUtf8(texts.left(qsizetype(head->outputSize))),
                       QString::fromUtf8(texts.mid(qsizetype(head->outputSize))),
                       timed.arguments ? head->exitCode : -1};
    return {Status::Answered, reply, {}};
}
