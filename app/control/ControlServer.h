// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include "ControlReply.h"
#include "ControlRequest.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class ControlSocket;
class QSocketNotifier;

// The running board's end of the control channel: accepts local connections from the
// same user, reads one request line from each, answers it and closes. Nothing blocks:
// a client that sends too much, too little or too slowly is dropped and nothing acts, and
// connections held open without a request give way to new ones. A request is acted on only
// while its client still waits: not after the deadline it carries, nor once it hung up.
class ControlServer : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<ControlReply(const ControlRequest&)>;

    // How long a client has to send its whole request, and at most between two parts of
    // the answer it takes.
    static constexpr int RequestTimeoutMs = 2000;
    // Connections served at once; beyond, the oldest still waiting for its request goes.
    static constexpr size_t MaxConnections = 256;

    explicit ControlServer(const QString& dataDir, QObject* parent = nullptr);
    ~ControlServer() override;

    // Binds the socket, replacing one left by a run that ended without removing it (the
    // caller holds the lock, so no other instance owns it). Returns the reason on failure.
    QString listen();
    // Stops listening and removes the socket, if it is still ours.
    void close();

    // Starts answering, once the event loop exists; connections made since listen() wait
    // in the backlog until then.
    void serve(Handler handler);

private:
    class Connection;

    void acceptAll();
    // Makes room for one more connection; false when every one is answering.
    bool dropOldestWaiting();
    void finish(Connection* connection);

    std::unique_ptr<ControlSocket> m_socket;
    int m_listener = -1;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    QSocketNotifier* m_notifier = nullptr;
    std::vector<std::unique_ptr<Connection>> m_connections;
    Handler m_handler;
};
