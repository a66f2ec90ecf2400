#include "ProgramLifetime.h"

#include "SignalWatcher.h"
#include "SingleInstance.h"
#include "windows/MainWindow.h"

#include <QApplication>
#include <QEvent>
#include <QSessionManager>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstring>

ProgramLifetime::ProgramLifetime(MainWindow& mainWindow, SingleInstance& instance)
    : m_mainWindow(mainWindow), m_instance(instance), m_signals(new SignalWatcher(this))
{
    QApplication::setQuitOnLastWindowClosed(false);
    qApp->installEventFilter(this);
    connect(m_signals, &SignalWatcher::terminationRequested, this,
            [this](int number) { endWithoutAsking(strsignal(number)); });
    // At the end of a session the session manager first asks for the data, then closes
    // the windows (the unload) or quits the program; a logout it cancels leaves the board
    // running, with its timers saved.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) {
        if (!m_mainWindow.isUnloaded() && !m_mainWindow.saveTimers())
            std::fprintf(stderr,
                         "Tallywick could not save the timers for the session "
                         "manager: %s\n",
                         qPrintable(m_mainWindow.saveFailureText()));
    });
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (!m_mainWindow.isUnloaded())
            endWithoutAsking("the end of the session");
    });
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
    if (!m_mainWindow.isUnloaded())
        return;
    m_instance.release();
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
    if (!m_mainWindow.isUnloaded()) {
        const QString failure = m_mainWindow.closeForSessionEnd();
        if (!failure.isEmpty())
            std::fprintf(stderr, "Tallywick is ending on %s without saving the timers: %s\n", cause,
                         qPrintable(failure));
    }
    m_instance.release();
    QCoreApplication::quit();
}
