/*
 * Sends one request over the local socket and reads one line back. The steps are connecting,
 * checking who owns the other end, writing the request, and collecting bytes until a newline. An
 * absent listener is reported apart from a failed exchange, so the caller can fall back on saved
 * data. The socket does not block, so waiting is done with poll() against a deadline.
 */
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
        // The remaining time is computed anew on each turn, so signals that interrupt poll() do
        // not lengthen the wait. An error or hang-up also counts as ready; the following send or
        // read then reports it.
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
    // Closes the descriptor on every way out below.
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    // A full backlog refuses a non-blocking connect for a moment; anything else is final.
    const QDeadlineTimer connectDeadline(answerTimeoutMs);
    while (::connect(fd, socket.address(), socket.addressLength()) != 0) {
        // Either no socket file exists, or one exists with nobody listening behind it.
        if (errno == ENOENT || errno == ECONNREFUSED)
            return {Status::NotRunning, {}, {}};
        if (errno != EAGAIN && errno != EINTR)
            return failed(systemErrorText(errno));
        // Tested after an attempt, so at least one connect is made even with a timeout of zero.
        if (connectDeadline.hasExpired())
            return failed(QStringLiteral("the running Tallywick takes no connection"));
        ::usleep(10000);
    }
    // Comes before the first byte is sent, so another user's process does not receive the title.
    if (!ControlSocket::peerIsThisUser(fd))
        return failed(QStringLiteral("the socket belongs to another user; not using it"));

    // One fresh deadline covers sending and reading together; time spent connecting is not
    // deducted.
    const QDeadlineTimer deadline(answerTimeoutMs);
    const QString noAnswer = QStringLiteral("no answer from the running Tallywick within %1 s")
                                 .arg(answerTimeoutMs / 1000.0);
    QByteArray out = request.toLine();
    while (!out.isEmpty()) {
        if (!waitFor(fd, POLLOUT, deadline))
            return failed(noAnswer);
        // MSG_NOSIGNAL turns a closed connection into an error return instead of a SIGPIPE that
        // would end the process.
        const ssize_t n = ::send(fd, out.constData(), size_t(out.size()), MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n < 0)
            return failed(systemErrorText(errno));
        // send() may accept only part of the data; the rest goes out on the next turn.
        out.remove(0, n);
    }

    QByteArray in;
    char chunk[65536];
    for (;;) {
        if (!waitFor(fd, POLLIN, deadline))
            return failed(noAnswer);
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n < 0)
            return failed(systemErrorText(errno));
        if (n == 0)
            return failed(QStringLiteral("the running Tallywick closed the connection without "
                                         "an answer"));
        in.append(chunk, n);
        // The line may arrive in pieces, so the newline is sought in everything gathered so far.
        // Bytes after it are ignored.
        const qsizetype end = in.indexOf('\n');
        if (end >= 0) {
            const std::optional<ControlReply> reply = ControlReply::fromLine(in.left(end));
            if (!reply)
                return failed(QStringLiteral("the answer is not understood"));
            return {Status::Answered, *reply, {}};
        }
        // Bounds the memory an answer without a newline can take.
        if (in.size() > ControlReply::MaxSize)
            return failed(QStringLiteral("the answer is too long"));
    }
}
