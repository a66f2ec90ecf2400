/*
 * Makes sure one process at a time owns a data directory, by a lock file and a control server that
 * exist together. claim() takes the lock first and then listens; if listening fails it gives the
 * lock back, so nobody holds it without answering. A start that finds the lock held uses
 * askRunningToShow() to reach the holder, and release() undoes a claim in the reverse order.
 */
#include "SingleInstance.h"

#include "AppNames.h"
#include "ControlClient.h"
#include "ControlServer.h"
#include "ControlSocket.h"
#include "DataDirectory.h"
#include "storage/ProgramNames.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How long a later start waits for the lock's holder to listen: it takes the lock first,
// then binds at once, so only a start in the same instant has to wait at all.
constexpr int ListenWaitMs = 3000;

} // namespace

SingleInstance::SingleInstance(const DataDirectory& directory)
    : m_dataDir(directory.path()), m_lockPath(directory.filePath(AppNames::lockFileName())),
      m_lock(m_lockPath)
{
    // A board keeps its lock for as long as it runs, so age must not make the lock stale, as
    // QLockFile's default of 30 seconds would allow. A lock whose process has died is still
    // recognised by its process id.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    // Without this call the lock member would be destroyed, and so unlocked, before QObject
    // deletes the server as its child.
    release();
}

SingleInstance::Claim SingleInstance::claim()
{
    struct stat status;
    // lstat looks at the name itself, so a symbolic link is refused too, even one that leads
    // nowhere. A missing file passes, as on a first start.
    if (::lstat(QFile::encodeName(m_lockPath).constData(), &status) == 0 &&
        !S_ISREG(status.st_mode)) {
        m_failure = QStringLiteral("Tallywick cannot take the lock %1: it is not a file. Remove "
                                   "it if no Tallywick runs on this directory.")
                        .arg(m_lockPath);
        return Claim::Failed;
    }
    if (!m_lock.tryLock(0)) {
        // Held is no failure and sets no text: the caller can go on to askRunningToShow().
        if (m_lock.error() == QLockFile::LockFailedError)
            return Claim::Held;
        m_failure = QStringLiteral("Tallywick cannot take the lock %1: %2.")
                        .arg(m_lockPath, m_lock.error() == QLockFile::PermissionError
                                             ? QStringLiteral("permission denied")
                                             : QStringLiteral("the file cannot be made"));
        return Claim::Failed;
    }
    m_server = new ControlServer(m_dataDir, this);
    const QString listenError = m_server->listen();
    if (!listenError.isEmpty()) {
        delete m_server;
        m_server = nullptr;
        m_lock.unlock();
        m_failure = QStringLiteral("Tallywick cannot listen on %1: %2.")
                        .arg(QDir(m_dataDir).filePath(AppNames::controlSocketName()), listenError);
        return Claim::Failed;
    }
    return Claim::Owned;
}

QString SingleInstance::askRunningToShow() const
{
    const ControlClient client(m_dataDir);
    ControlRequest show;
    show.command = ControlRequest::Command::Show;
    const QDeadlineTimer deadline(ListenWaitMs);
    for (;;) {
        const ControlClient::Outcome outcome = client.send(show);
        if (outcome.status == ControlClient::Status::Answered)
            return outcome.reply.done ? QString() : outcome.reply.error;
        if (outcome.status == ControlClient::Status::Failed)
            return outcome.error;
        // Not listening: either the holder is about to, or it is gone.
        qint64 pid = 0;
        QString host, application;
        const bool known = m_lock.getLockInfo(&pid, &host, &application);
        // Signal 0 sends nothing and only tests the process. Only ESRCH means it is gone; a
        // refusal for lack of permission means it exists, so the wait goes on until the deadline.
        const bool holderGone = known && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
        if (holderGone || deadline.hasExpired()) {
            return known ? QStringLiteral("the lock %1 is held by process %2, which does not "
                                          "answer on %3")
                               .arg(m_lockPath, QString::number(pid),
                                    QDir(m_dataDir).filePath(AppNames::controlSocketName()))
                         : QStringLiteral("the lock %1 is taken, but nothing answers on %2")
                               .arg(m_lockPath,
                                    QDir(m_dataDir).filePath(AppNames::controlSocketName()));
        }
        ::usleep(20000);
    }
}

void SingleInstance::release()
{
    // The server goes before the lock, so the next owner does not start listening beside it. Both
    // checks let release() run again after ProgramLifetime has already called it.
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    if (m_lock.isLocked())
        m_lock.unlock();
}
