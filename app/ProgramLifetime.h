#pragma once

#include <QObject>

class MainWindow;

// Ends the program once the main window has unloaded and no other window is open.
// Qt's own last-window rule does not fit: it ignores the Save-As window, a tool window
// with no owner, and would end the program while the main window is only hidden.
class ProgramLifetime : public QObject
{
    Q_OBJECT

public:
    explicit ProgramLifetime(const MainWindow& mainWindow);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void quitWhenNoWindowIsLeft();

    const MainWindow& m_mainWindow;
};
