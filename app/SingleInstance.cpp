#include "SingleInstance.h"

#include "storage/ProgramNames.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

SingleInstance::SingleInstance(const QString& programDir)
    : m_lock(QDir(programDir).filePath(ProgramNames::lockFileName())),
      m_pipePath(QFile::encodeName(QDir(programDir).filePath(ProgramNames::showPipeName())))
{
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    if (m_pipe >= 0) {
        ::close(m_pipe);
        ::close(m_pipeWriter);
        ::unlink(m_pipePath.constData());
    }
}

bool SingleInstance::claim()
{
    // A directory where no lock can be made cannot hold a timers file either: there is
    // nothing two instances could overwrite, so run without the lock.
    if (!m_lock.tryLock(0) && m_lock.error() == QLockFile::LockFailedError)
        return false;
    listen();
    return true;
}

// Where no pipe can be made (a file system without them) the instance still runs; a
// later start then only says that it is running.
void SingleInstance::listen()
{
    // A pipe left by a crashed run is stale: the lock says so.
    ::unlink(m_pipePath.constData());
    if (::mkfifo(m_pipePath.constData(), 0600) != 0)
        return;
    m_pipe = ::open(m_pipePath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    m_pipeWriter = m_pipe < 0 ? -1 : ::open(m_pipePath.constData(), O_WRONLY | O_CLOEXEC);
    if (m_pipeWriter < 0) {
        if (m_pipe >= 0)
            ::close(m_pipe);
        m_pipe = -1;
        return;
    }
    m_notifier = new QSocketNotifier(m_pipe, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char request[64];
        while (::read(m_pipe, request, sizeof request) > 0) {
        }
        emit showRequested();
    });
}

bool SingleInstance::askRunningToShow()
{
    // Without a reader the open fails at once instead of waiting.
    const int pipe = ::open(m_pipePath.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (pipe < 0)
        return false;
    const bool sent = ::write(pipe, "show", 4) == 4;
    ::close(pipe);
    return sent;
}
