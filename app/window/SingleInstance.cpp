// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "SingleInstance.h"

#include "app/control/AppNames.h"
#include "app/control/ControlClient.h"
#include "app/control/ControlServer.h"
#include "app/control/ControlSocket.h"
#include "app/control/DataDirectory.h"
#include "storage/ProgramNames.h"
#include "storage/SystemError.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <optional>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How long a later start waits for the lock's holder to listen: it takes the lock first,
// then binds at once, so only a start in the same instant has to wait at all.
constexpr int ListenWaitMs = 3000;

// A lock file is written in the instant after it is made: one that stays empty or without
// a readable owner for this long was cut short by a crash, or is not a lock at all.
constexpr int LockWriteWaitMs = 300;

struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity& other) const
    {
        return device == other.device && inode == other.inode;
    }
};

// Who a lock file says holds it: the lines QLockFile writes are its process id, the
// program's name, the host name, the machine's id and the boot's id.
struct LockOwner
{
    qint64 pid = 0;
    QString host;
    QByteArray hostId;
};

std::optional<LockOwner> readLockOwner(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> lines = file.read(4096).split('\n');
    LockOwner owner;
    bool ok = false;
    owner.pid = lines.at(0).toLongLong(&ok);
    if (!ok || owner.pid <= 0)
        return std::nullopt;
    owner.host = QString::fromUtf8(lines.value(2));
    owner.hostId = lines.value(3);
    return owner;
}

// As QLockFile decides it: by the machine's id where both have one, else by the name.
bool isThisHost(const LockOwner& owner)
{
    const QByteArray ourId = QSysInfo::machineUniqueId();
    if (!owner.hostId.isEmpty() && !ourId.isEmpty())
        return owner.hostId == ourId;
    return owner.host.isEmpty() || owner.host == QSysInfo::machineHostName();
}

bool identify(const QByteArray& path, FileIdentity* identity)
{
    struct stat status;
    if (::lstat(path.constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    *identity = {status.st_dev, status.st_ino};
    return true;
}

// Whether process pid has the file open. The board that holds a lock keeps it open as long
// as it runs, so a live process that does not (its number given again, maybe to a board of
// another directory) holds no lock here. True when its descriptors cannot be looked at.
bool keepsOpen(qint64 pid, const FileIdentity& file)
{
    const QByteArray descriptors = "/proc/" + QByteArray::number(pid) + "/fd/";
    DIR* listing = ::opendir(descriptors.constData());
    if (!listing)
        return errno != ENOENT;
    bool open = false;
    for (const dirent* entry = ::readdir(listing); entry && !open; entry = ::readdir(listing)) {
        struct stat status;
        open = ::stat((descriptors + entry->d_name).constData(), &status) == 0 &&
               FileIdentity{status.st_dev, status.st_ino} == file;
    }
    ::closedir(listing);
    return open;
}

} // namespace

SingleInstance::SingleInstance(const DataDirectory& directory)
    : m_dataDir(directory.path()), m_lockPath(directory.filePath(AppNames::lockFileName())),
      m_lock(m_lockPath)
{
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    release();
}

SingleInstance::Claim SingleInstance::claim()
{
    struct stat status;
    if (::lstat(QFile::encodeName(m_lockPath).constData(), &status) == 0 &&
        !S_ISREG(status.st_mode)) {
        m_failure = QStringLiteral("Tallywick cannot take the lock %1: it is not a file. Remove "
                                   "it if no Tallywick runs on this directory.")
                        .arg(m_lockPath);
        return Claim::Failed;
    }
    if (!m_lock.tryLock(0)) {
        if (m_lock.error() != QLockFile::LockFailedError) {
            m_failure = QStringLiteral("Tallywick cannot take the lock %1: %2.")
                            .arg(m_lockPath, m_lock.error() == QLockFile::PermissionError
                                                 ? QStringLiteral("permission denied")
                                                 : QStringLiteral("the file cannot be made"));
            return Claim::Failed;
        }
        if (const std::optional<LockOwner> owner = readLockOwner(m_lockPath)) {
            if (!isThisHost(*owner)) {
                // A board on another machine sharing this directory: its process cannot be
                // seen from here, so the lock is left as it is.
                m_failure =
                    QStringLiteral("Tallywick runs on %1, process %2, on the data directory "
                                   "%3, so it does not start here. If no Tallywick runs "
                                   "there, remove %4.")
                        .arg(owner->host, QString::number(owner->pid), m_dataDir, m_lockPath);
                return Claim::Failed;
            }
            if (!takeOverLockNotHeldBy(owner->pid))
                return Claim::Held;
        } else if (!takeOverUnreadableLock()) {
            m_failure = QStringLiteral("Tallywick cannot take over the lock %1, which names no "
                                       "running board: %2.")
                            .arg(m_lockPath, m_failure);
            return Claim::Failed;
        }
        // Another start may have been quicker; then it is the running board.
        if (!m_lock.tryLock(0)) {
            if (m_lock.error() == QLockFile::LockFailedError)
                return Claim::Held;
            m_failure = QStringLiteral("Tallywick cannot take the lock %1.").arg(m_lockPath);
            return Claim::Failed;
        }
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

// An empty lock file (a crash while it was written), or one whose owner cannot be read,
// names no process that could still hold it. A start in the same instant may just have
// made the file and not written it yet, so it is given a moment first; then the file
// that was looked at, and no newer one, is removed.
bool SingleInstance::takeOverUnreadableLock()
{
    const QByteArray path = QFile::encodeName(m_lockPath);
    FileIdentity seen;
    if (!identify(path, &seen))
        return true; // gone meanwhile: just try again
    const QDeadlineTimer deadline(LockWriteWaitMs);
    while (!deadline.hasExpired()) {
        ::usleep(20000);
        if (readLockOwner(m_lockPath))
            return true; // written after all: the next try sees a live or a stale lock
    }
    FileIdentity now;
    if (!identify(path, &now))
        return true;
    if (!(now == seen))
        return true;
    if (::unlink(path.constData()) != 0 && errno != ENOENT) {
        m_failure = systemErrorText();
        return false;
    }
    return true;
}

// A lock whose process lives but does not keep it open is left from a run that has ended:
// the file that was looked at, and no newer one, is removed. Returns false when the process
// holds it (or may: its descriptors cannot be looked at).
bool SingleInstance::takeOverLockNotHeldBy(qint64 pid)
{
    const QByteArray path = QFile::encodeName(m_lockPath);
    FileIdentity seen;
    if (!identify(path, &seen))
        return true; // gone meanwhile: just try again
    if (keepsOpen(pid, seen))
        return false;
    FileIdentity now;
    return !identify(path, &now) || !(now == seen) || ::unlink(path.constData()) == 0 ||
           errno == ENOENT;
}

QString SingleInstance::askRunningToShow(ControlRequest::Command command) const
{
    const ControlClient client(m_dataDir);
    ControlRequest show;
    show.command = command;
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
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    if (m_lock.isLocked())
        m_lock.unlock();
}
