// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "ControlSocket.h"

#include "AppNames.h"
#include "storage/ProgramNames.h"
#include "storage/SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

// Builds the socket's address once, on construction, and keeps any directory descriptor it took
// until destruction. A failed open leaves the error text set and the address length at 0, so
// error() is to be checked before address() is used.
ControlSocket::ControlSocket(const QString& dataDir)
    : m_path(QDir(dataDir).filePath(AppNames::controlSocketName()))
{
    m_address.sun_family = AF_UNIX;
    QByteArray name = QFile::encodeName(m_path);
    if (name.size() >= int(sizeof m_address.sun_path)) {
        // The descriptor must stay open as long as the address is in use, because the shorter name
        // resolves through it.
        m_directory =
            ::open(QFile::encodeName(dataDir).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (m_directory < 0) {
            m_error = systemErrorText();
            return;
        }
        name = "/proc/self/fd/" + QByteArray::number(m_directory) + '/' +
               QFile::encodeName(AppNames::controlSocketName());
    }
    std::memcpy(m_address.sun_path, name.constData(), size_t(name.size()));
    // The zeroed address already ends the name; the extra 1 counts that NUL: 2 + 20 + 1 = 23 for a
    // 20-byte name.
    m_addressLength = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(name.size()) + 1);
}

ControlSocket::~ControlSocket()
{
    if (m_directory >= 0)
        ::close(m_directory);
}

int ControlSocket::newSocket()
{
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

bool ControlSocket::peerIsThisUser(int fd)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    // Credentials that can't be read count as another user's.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::getuid();
}
