#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>

namespace {

// Socket paths are short; name the socket after the directory instead of inside it.
QString serverNameFor(const QString& programDir)
{
    const QByteArray dir = QDir(programDir).canonicalPath().toUtf8();
    return QStringLiteral("tallywick-") +
           QString::fromLatin1(QCryptographicHash::hash(dir, QCryptographicHash::Sha1).toHex());
}

} // namespace

SingleInstance::SingleInstance(const QString& programDir)
    : m_lock(QDir(programDir).filePath(QStringLiteral(".Tallywick.lock"))),
      m_serverName(serverNameFor(programDir))
{
    m_lock.setStaleLockTime(0);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            emit showRequested();
        }
    });
}

bool SingleInstance::claim()
{
    // A directory where no lock can be made cannot hold a timers file either: there is
    // nothing two instances could overwrite, so run without the lock.
    if (!m_lock.tryLock(0) && m_lock.error() == QLockFile::LockFailedError)
        return false;
    // A socket left by a crashed run would stop listen(); the lock proves it is stale.
    QLocalServer::removeServer(m_serverName);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    m_server.listen(m_serverName);
    return true;
}

bool SingleInstance::askRunningToShow()
{
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(2000))
        return false;
    socket.disconnectFromServer();
    return true;
}
