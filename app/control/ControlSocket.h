// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include <QByteArray>
#include <QString>

#include <sys/socket.h>
#include <sys/un.h>

// The address of the control socket, a local stream socket beside the lock. A socket
// address holds at most 107 bytes of path and data directories can be longer: then the
// address goes through an open descriptor of the directory, /proc/self/fd/N/NAME.
class ControlSocket
{
public:
    explicit ControlSocket(const QString& dataDir);
    ~ControlSocket();
    ControlSocket(const ControlSocket&) = delete;
    ControlSocket& operator=(const ControlSocket&) = delete;

    QString path() const { return m_path; }
    // Empty when the address could be made; else why not.
    QString error() const { return m_error; }
    const sockaddr* address() const { return reinterpret_cast<const sockaddr*>(&m_address); }
    socklen_t addressLength() const { return m_addressLength; }

    // A new non-blocking, close-on-exec stream socket, or -1.
    static int newSocket();
    // Whether the other end runs as this user.
    static bool peerIsThisUser(int fd);

private:
    QString m_path;
    QString m_error;
    sockaddr_un m_address{};
    socklen_t m_addressLength = 0;
    int m_directory = -1;
};
