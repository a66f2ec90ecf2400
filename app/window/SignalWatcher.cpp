// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "SignalWatcher.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Carries a signal from its handler to the event loop through a non-blocking pipe: handle() writes
// one byte, and the notifier's lambda drains them and emits terminationRequested. The write end is
// static because a signal handler gets no object.
const int Watched[] = {SIGTERM, SIGHUP, SIGINT};

} // namespace

int SignalWatcher::s_writeEnd = -1;

SignalWatcher::SignalWatcher(QObject* parent) : QObject(parent)
{
    int ends[2];
    // Without a pipe no handler is installed, so the signals keep the effect they had.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_readEnd = ends[0];
    s_writeEnd = ends[1];
    m_notifier = new QSocketNotifier(m_readEnd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        unsigned char number = 0;
        int last = 0;
        // Reads until the empty pipe fails with EAGAIN; SIGHUP (1) then SIGTERM (15) waiting
        // together give one emission, with 15.
        while (::read(m_readEnd, &number, 1) == 1)
            last = number;
        if (last != 0)
            emit terminationRequested(last);
    });

    struct sigaction action = {};
    action.sa_handler = &SignalWatcher::handle;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : Watched)
        ::sigaction(number, &action, nullptr);
}

SignalWatcher::~SignalWatcher()
{
    // Default actions come back before the pipe closes, so no later signal writes to a closed
    // descriptor.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int number : Watched)
        ::sigaction(number, &action, nullptr);
    if (m_readEnd >= 0) {
        ::close(m_readEnd);
        ::close(s_writeEnd);
        s_writeEnd = -1;
    }
}

void SignalWatcher::handle(int signalNumber)
{
    // write() may change errno under the interrupted code, which may be about to check it.
    const int saved = errno;
    const auto number = static_cast<unsigned char>(signalNumber);
    if (s_writeEnd >= 0 && ::write(s_writeEnd, &number, 1) < 0) {
        // A full pipe already holds a request to end.
    }
    errno = saved;
}
