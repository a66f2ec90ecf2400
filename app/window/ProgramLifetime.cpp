// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "ProgramLifetime.h"

#include "SignalWatcher.h"
#include "day/WorkingDay.h"

#include <QApplication>
#include <QEvent>
#include <QSessionManager>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>

ProgramLifetime::ProgramLifetime(WorkingDay& day) : m_day(day), m_signals(new SignalWatcher(this))
{
    QApplication::setQuitOnLastWindowClosed(false);
    connect(m_signals, &SignalWatcher::terminationRequested, this,
            [this](int number) { endWithoutAsking(strsignal(number)); });
    // At the end of a session the session manager first asks for the data, then closes
    // the windows (the unload) or quits the program; a logout it cancels leaves the board
    // running, with its timers saved.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) {
        if (!m_day.hasEnded() && !m_day.save())
            std::fprintf(stderr,
                         "Tallywick could not save the timers for the session "
                         "manager: %s\n",
                         qPrintable(m_day.saveFailure()));
    });
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (!m_day.hasEnded())
            endWithoutAsking("the end of the session");
    });
    // Every event passes an application's event filter, a tick's too: it watches only once
    // there is something to watch for.
    if (m_day.hasEnded())
        qApp->installEventFilter(this);
    connect(&m_day, &WorkingDay::ended, this, [this] { qApp->installEventFilter(this); });
    connect(&m_day, &WorkingDay::ended, this, &ProgramLifetime::quitWhenNoWindowIsLeft,
            Qt::QueuedConnection);
}

bool ProgramLifetime::eventFilter(QObject* watched, QEvent* event)
{
    // Checked once the closing window has finished closing.
    if (event->type() == QEvent::Hide && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow())
        QTimer::singleShot(0, this, &ProgramLifetime::quitWhenNoWindowIsLeft);
    return false;
}

void ProgramLifetime::quitWhenNoWindowIsLeft()
{
    if (!m_day.hasEnded())
        return;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QWidget* window : windows) {
        if (window->isVisible())
            return;
    }
    QCoreApplication::quit();
}

// Nobody is there to answer a question: a failed save is reported and the program ends
// all the same, so a shutdown is never held up.
void ProgramLifetime::endWithoutAsking(const char* cause)
{
    const QString failure = m_day.closeWithoutAsking();
    if (!failure.isEmpty())
        std::fprintf(stderr, "Tallywick is ending on %s without saving the timers: %s\n", cause,
                     qPrintable(failure));
    QCoreApplication::quit();
}
