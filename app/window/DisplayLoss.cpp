// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "DisplayLoss.h"

#include "day/WorkingDay.h"

#include <QThread>

#include <cstdio>

namespace {

// How long the thread that lost the display waits for the save before Qt ends the
// program: a save takes milliseconds; this only keeps a stuck main thread from holding
// the end up for ever.
constexpr int SaveWaitMs = 5000;

std::atomic<DisplayLoss*> s_watcher{nullptr};
QtMessageHandler s_previous = nullptr;

} // namespace

DisplayLoss::DisplayLoss(WorkingDay& day, QObject* parent) : QObject(parent), m_day(day)
{
    s_watcher = this;
    s_previous = qInstallMessageHandler(&DisplayLoss::handleMessage);
}

DisplayLoss::~DisplayLoss()
{
    qInstallMessageHandler(s_previous);
    s_watcher = nullptr;
}

QString DisplayLoss::lossIn(const QString& message)
{
    // Qt 6.4's words, in qxcbconnection.cpp and qwaylanddisplay.cpp.
    if (message.startsWith(QLatin1String("The X11 connection broke")))
        return QStringLiteral("the connection to the X server broke");
    if (message.startsWith(QLatin1String("The Wayland connection broke")) ||
        message.startsWith(QLatin1String("The Wayland connection experienced a fatal error")))
        return QStringLiteral("the connection to the Wayland compositor broke");
    return {};
}

void DisplayLoss::handleMessage(QtMsgType type, const QMessageLogContext& context,
                                const QString& message)
{
    DisplayLoss* watcher = s_watcher;
    if (watcher && type == QtWarningMsg) {
        const QString cause = lossIn(message);
        // Said once, in the program's own line, when the day has ended.
        if (!cause.isEmpty())
            return watcher->onLost(cause);
    }
    s_previous(type, context, message);
}

// Runs on the thread that saw the loss; returning lets Qt end the program.
void DisplayLoss::onLost(const QString& cause)
{
    const bool onMainThread = QThread::currentThread() == thread();
    int state = Watching;
    if (m_state.compare_exchange_strong(state, Lost)) {
        m_cause = cause;
    } else if (!onMainThread) {
        // Another thread saw it first: this one waits for the end too.
        if (m_ended.tryAcquire(1, SaveWaitMs))
            m_ended.release();
        return;
    }
    // The main thread ends the day here and now, also when another thread asked it to and
    // the main thread came upon the loss itself first: after this it would be too late.
    if (onMainThread) {
        endDay();
        return;
    }
    QMetaObject::invokeMethod(this, &DisplayLoss::endDay, Qt::QueuedConnection);
    if (m_ended.tryAcquire(1, SaveWaitMs))
        m_ended.release();
}

void DisplayLoss::endDay()
{
    // Once; a loss seen again while the day is ending can only let Qt go on.
    int state = Lost;
    if (!m_state.compare_exchange_strong(state, Ending))
        return;
    const WorkingDay::State was = m_day.state();
    const QString failure = m_day.closeWithoutAsking();
    if (was == WorkingDay::State::AskingAboutRecovery) {
        std::fprintf(stderr,
                     "Tallywick lost its display (%s) while it asked whether to restore the "
                     "timers of a run that did not end normally: nothing was restored, the "
                     "timers file was not written, and the recovery file is kept.\n",
                     qPrintable(m_cause));
        std::fflush(stderr);
    } else if (was == WorkingDay::State::Open) {
        if (failure.isEmpty())
            std::fprintf(stderr,
                         "Tallywick lost its display (%s) and ended as on SIGTERM, "
                         "with the timers saved.\n",
                         qPrintable(m_cause));
        else
            std::fprintf(stderr,
                         "Tallywick lost its display (%s) and could not save the "
                         "timers: %s\n",
                         qPrintable(m_cause), qPrintable(failure));
        std::fflush(stderr);
    }
    emit dayEnded();
    m_ended.release();
}
