#pragma once

#include <QObject>

class MainWindow;
class SignalWatcher;
class SingleInstance;

// Ends the program once the main window has unloaded and no other window is open.
// Qt's own last-window rule does not fit: it ignores the Save-As window, a tool window
// with no owner, and would end the program while the main window is only hidden.
// The unload gives up the lock at once, so a new start opens a board even while the
// Save-As window keeps this process alive. A termination signal or the end of the
// session acts as Close: Save Timers, the unload, and the program ends.
class ProgramLifetime : public QObject
{
    Q_OBJECT

public:
    ProgramLifetime(MainWindow& mainWindow, SingleInstance& instance);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void quitWhenNoWindowIsLeft();
    void endWithoutAsking(const char* cause);

    MainWindow& m_mainWindow;
    SingleInstance& m_instance;
    SignalWatcher* m_signals;
};
