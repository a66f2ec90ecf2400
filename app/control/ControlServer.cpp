// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "ControlServer.h"

#include "ControlSocket.h"
#include "storage/SystemError.h"

#include <QFile>
#include <QFutureWatcher>
#include <QSocketNotifier>
#include <QTimer>
#include <QtConcurrentRun>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whether the client has closed its end: a client that gives up on the answer closes, and
// one that only ended its sending (shutdown) still waits.
bool peerHungUp(int fd)
{
    pollfd entry{fd, 0, 0};
    return ::poll(&entry, 1, 0) > 0 && (entry.revents & (POLLHUP | POLLERR)) != 0;
}

} // namespace

// One client: its request line as it arrives, then the answer as it leaves.
class ControlServer::Connection
{
public:
    Connection(int fd, ControlServer* server) : m_fd(fd), m_server(server)
    {
        // Owned here, not by the server: a finished connection may outlive it briefly.
        m_read = new QSocketNotifier(fd, QSocketNotifier::Read);
        m_write = new QSocketNotifier(fd, QSocketNotifier::Write);
        m_write->setEnabled(false);
        m_timer = new QTimer;
        m_timer->setSingleShot(true);
        QObject::connect(m_read, &QSocketNotifier::activated, m_read, [this] { readSome(); });
        QObject::connect(m_write, &QSocketNotifier::activated, m_write, [this] { writeSome(); });
        QObject::connect(m_timer, &QTimer::timeout, m_timer, [this] { m_server->finish(this); });
        m_timer->start(RequestTimeoutMs);
    }
    ~Connection()
    {
        // Work still running ends unheard: its result has no one to go to.
        delete m_work;
        delete m_read;
        delete m_write;
        delete m_timer;
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool isAnswering() const { return !m_out.isEmpty() || m_work; }

    // The descriptor goes at once, so that a full table of descriptors has room again.
    void stop()
    {
        if (m_work)
            m_work->disconnect();
        m_read->setEnabled(false);
        m_write->setEnabled(false);
        m_timer->stop();
        ::close(m_fd);
        m_fd = -1;
    }

private:
    void readSome()
    {
        char chunk[4096];
        for (;;) {
            const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                return;
            if (n <= 0) // closed before the line ended: a partial request does nothing
                return m_server->finish(this);
            m_in.append(chunk, n);
            const qsizetype end = m_in.indexOf('\n');
            if (end >= 0)
                return answer(m_in.left(end));
            if (m_in.size() >= ControlRequest::MaxSize)
                return reply(ControlReply::failure(QStringLiteral("The request is too long.")));
        }
    }

    void answer(const QByteArray& line)
    {
        const std::optional<ControlRequest> request = ControlRequest::fromLine(line);
        if (!request)
            return reply(ControlReply::failure(QStringLiteral("The request is not understood.")));
        // The board may have been held up (stopped, swapped out, busy) while the request
        // waited: its client has given up and reported it not done, so it must stay so.
        if ((request->deadline > 0 && ControlRequest::monotonicNowMs() >= request->deadline) ||
            peerHungUp(m_fd))
            return m_server->finish(this);
        ControlReply answer = m_server->m_handler
                                  ? m_server->m_handler(*request)
                                  : ControlReply::failure(QStringLiteral("The board is closing."));
        if (answer.later)
            return answerLater(std::move(answer.later), request->deadline);
        reply(answer);
    }

    // The client waits for as long as its own deadline says, not the request's timeout.
    void answerLater(std::function<ControlReply()> work, qint64 deadline)
    {
        m_read->setEnabled(false);
        m_timer->stop();
        m_work = new QFutureWatcher<ControlReply>;
        QObject::connect(m_work, &QFutureWatcherBase::finished, m_work, [this, deadline] {
            if ((deadline > 0 && ControlRequest::monotonicNowMs() >= deadline) || peerHungUp(m_fd))
                return m_server->finish(this);
            m_timer->start(RequestTimeoutMs);
            reply(m_work->result());
        });
        m_work->setFuture(QtConcurrent::run(std::move(work)));
    }

    void reply(const ControlReply& reply)
    {
        m_read->setEnabled(false);
        m_out = reply.toBytes();
        m_sent = 0;
        m_write->setEnabled(true);
        writeSome();
    }

    // A long answer goes out as the client takes it; the deadline counts from the last
    // progress, so only a client that stops reading is dropped.
    void writeSome()
    {
        bool progressed = false;
        while (m_sent < m_out.size()) {
            const ssize_t n = ::send(m_fd, m_out.constData() + m_sent,
                                     size_t(m_out.size() - m_sent), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN) {
                if (progressed)
                    m_timer->start(RequestTimeoutMs);
                return;
            }
            if (n <= 0)
                return m_server->finish(this);
            m_sent += n;
            progressed = true;
        }
        m_server->finish(this);
    }

    int m_fd;
    ControlServer* const m_server;
    QSocketNotifier* m_read;
    QSocketNotifier* m_write;
    QTimer* m_timer;
    QFutureWatcher<ControlReply>* m_work = nullptr;
    QByteArray m_in;
    QByteArray m_out;
    qsizetype m_sent = 0;
};

ControlServer::ControlServer(const QString& dataDir, QObject* parent)
    : QObject(parent), m_socket(std::make_unique<ControlSocket>(dataDir))
{
}

ControlServer::~ControlServer()
{
    close();
}

QString ControlServer::listen()
{
    if (!m_socket->error().isEmpty())
        return m_socket->error();
    const QByteArray path = QFile::encodeName(m_socket->path());
    ::unlink(path.constData());
    m_listener = ControlSocket::newSocket();
    if (m_listener < 0)
        return systemErrorText();
    // Only this user may connect; the peer check on accept says the same.
    const mode_t mask = ::umask(0077);
    const bool bound = ::bind(m_listener, m_socket->address(), m_socket->addressLength()) == 0;
    const int bindError = errno;
    ::umask(mask);
    struct stat status;
    if (!bound || ::listen(m_listener, SOMAXCONN) != 0 || ::stat(path.constData(), &status) != 0) {
        const QString reason = systemErrorText(bound ? errno : bindError);
        ::close(m_listener);
        m_listener = -1;
        return reason;
    }
    m_device = status.st_dev;
    m_inode = status.st_ino;
    return {};
}

void ControlServer::serve(Handler handler)
{
    m_handler = std::move(handler);
    if (m_listener < 0 || m_notifier)
        return;
    m_notifier = new QSocketNotifier(m_listener, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ControlServer::acceptAll);
}

void ControlServer::close()
{
    m_connections.clear();
    if (m_listener < 0)
        return;
    delete m_notifier;
    m_notifier = nullptr;
    ::close(m_listener);
    m_listener = -1;
    // A later instance may have put its own socket there: leave that one.
    const QByteArray path = QFile::encodeName(m_socket->path());
    struct stat status;
    if (::stat(path.constData(), &status) == 0 && status.st_dev == m_device &&
        status.st_ino == m_inode)
        ::unlink(path.constData());
}

void ControlServer::acceptAll()
{
    for (;;) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0 && (errno == EMFILE || errno == ENFILE) && dropOldestWaiting())
            continue;
        if (fd < 0 && (errno == EMFILE || errno == ENFILE)) {
            // Nothing to give way: wait for answers to finish rather than spin on the
            // listener, which stays readable.
            m_notifier->setEnabled(false);
            QTimer::singleShot(100, this, [this] {
                if (m_notifier)
                    m_notifier->setEnabled(true);
            });
            return;
        }
        if (fd < 0)
            return;
        if (!ControlSocket::peerIsThisUser(fd) ||
            (m_connections.size() >= MaxConnections && !dropOldestWaiting())) {
            ::close(fd);
            continue;
        }
        m_connections.push_back(std::make_unique<Connection>(fd, this));
    }
}

// Connections are kept in the order they came: the first that is not answering is the
// one held open longest without a request.
bool ControlServer::dropOldestWaiting()
{
    for (const auto& connection : m_connections) {
        if (!connection->isAnswering()) {
            finish(connection.get());
            return true;
        }
    }
    return false;
}

// Deleted later: this runs from the connection's own notifier.
void ControlServer::finish(Connection* connection)
{
    const auto found = std::find_if(m_connections.begin(), m_connections.end(),
                                    [connection](const auto& c) { return c.get() == connection; });
    if (found == m_connections.end())
        return;
    Connection* done = found->release();
    m_connections.erase(found);
    done->stop();
    QTimer::singleShot(0, [done] { delete done; });
}
