#pragma once

#include "TrayIcon.h"
#include "board/TimerBoard.h"
#include "storage/NoteStore.h"
#include "storage/SettingsStore.h"
#include "storage/TimersFile.h"

#include <QPointer>
#include <QWidget>

class Form2;
class Form3;
class QCheckBox;
class QLineEdit;
class QPrinter;
class QPushButton;

// The main window: the ten rows of the board, adding timers, the two options and the
// command bar. It owns the board and the stores for the whole run.
class Form1 : public QWidget
{
    Q_OBJECT

public:
    explicit Form1(const QString& programDir, QWidget* parent = nullptr);
    ~Form1() override;

    TimerBoard& board() { return m_board; }
    TrayMod::TrayIcon& trayIcon() { return m_tray; }
    // True once the window has closed and its unload has run.
    bool isUnloaded() const { return m_unloaded; }

    // Loads the timers and, after a complete load, the options; then shows the window
    // centred on the screen.
    void startUp();

    // Paints an image of the window onto the printer, scaled to fit its page.
    bool printWindow(QPrinter& printer);

    void hideCommand();
    void saveCommand();
    void closeCommand();
    // Save Timers without a message box: whether it worked, and why not.
    bool saveTimers();
    QString saveFailureText() const;
    // Shows the window again, in front, from the tray or minimised.
    void restoreWindow();
    // Close with nobody to ask (a signal, the end of the session): Save Timers, then the
    // unload, even when the save failed. Returns why the save failed, or nothing.
    QString closeForSessionEnd();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void addLine(const QString& name, int y);
    void addTimerFromTitleBox();
    void resetRow(int slot);
    void openNote(int slot);
    void saveAsCommand();
    void printCommand();
    void unload();

    const QString m_programDir;
    TimerBoard m_board;
    TimersFile m_timersFile;
    NoteStore m_notes;
    SettingsStore m_settings;
    TrayMod::TrayIcon m_tray;

    QLineEdit* m_titleBox;
    QPushButton* m_addButton;
    QCheckBox* m_autoReset;
    QCheckBox* m_askFirst;
    QPointer<Form2> m_notesWindow;
    QPointer<Form3> m_saveAsWindow;
    bool m_unloaded = false;
};
