#include "ProgramLifetime.h"

#include "windows/MainWindow.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

ProgramLifetime::ProgramLifetime(const MainWindow& mainWindow) : m_mainWindow(mainWindow)
{
    QApplication::setQuitOnLastWindowClosed(false);
    qApp->installEventFilter(this);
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
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QWidget* window : windows) {
        if (window->isVisible())
            return;
    }
    QCoreApplication::quit();
}
