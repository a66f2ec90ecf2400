#pragma once

#include "Layout.h"
#include "SaveAsFolder.h"
#include "TrayIcon.h"
#include "board/TimerBoard.h"
#include "storage/NoteStore.h"
#include "storage/SettingsStore.h"
#include "storage/TimersFile.h"

#include <QPointer>
#include <QWidget>

#include <array>

class NotesWindow;
class SaveAsWindow;
class TimerRow;
class QCheckBox;
class QLineEdit;
class QPrinter;
class QPushButton;

// The main window: the ten rows of the board, adding timers, the two options and the
// command bar. It owns the board, the timers file and the notes for the whole run.
class MainWindow : public QWidget
{
    Q_OBJECT

public:
    // The timers and notes live in dataDir; the options in settings, which must outlive
    // the window.
    MainWindow(const QString& dataDir, SettingsStore& settings, QWidget* parent = nullptr);
    ~MainWindow() override;

    TimerBoard& board() { return m_board; }
    TrayIcon& trayIcon() { return m_tray; }
    // True once the window has closed and its unload has run.
    bool isUnloaded() const { return m_unloaded; }

    // Loads the timers and, after a complete load, the options; then shows the window
    // centred on the screen.
    void startUp();

    // Where the Save-As window opens: the data directory unless set otherwise.
    void setSaveAsFolder(const SaveAsFolder& folder) { m_saveAsFolder = folder; }

    // Paints an image of the window onto the printer, scaled to fit its page.
    bool printWindow(QPrinter& printer);

    // Save Timers: a failure is reported in a message box.
    void saveCommand();
    // Hide: saves, shows the running count in the tray and hides the window there (or,
    // where the desktop has no tray, minimises it on X11 and leaves it shown on Wayland).
    void hideCommand();
    // What Hide does after its save: the running count in the tray, the window hidden there.
    void hideToTray();
    // Close: saves, and on a failed save closes only when the user says so.
    void closeCommand();
    // Brings the window back from the tray or from a minimised state.
    void restoreWindow();
    // Save Timers without a message box: whether it worked, and why not.
    bool saveTimers();
    QString saveFailureText() const;
    // Close with nobody to ask (a signal, the end of the session): Save Timers, then the
    // unload, even when the save failed. Returns why the save failed, or nothing.
    QString closeForSessionEnd();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void addTitleBar();
    void addHeadings();
    void addOptions();
    void addCommandBar();
    void addLine(const Layout::Control& control);
    void addTimerFromTitleBox();
    void resetRow(int slot);
    void openNote(int slot);
    void saveAsCommand();
    void printCommand();
    void unload();
    // Saves the options, keeping the text of the run's first failure to save them.
    void saveOptions();
    // Says that first failure, once a run: in a message box, or on stderr.
    void reportSettingsFailure(bool inBox);

    const QString m_dataDir;
    SaveAsFolder m_saveAsFolder;
    TimerBoard m_board;
    TimersFile m_timersFile;
    NoteStore m_notes;
    SettingsStore& m_settings;
    TrayIcon m_tray;

    QLineEdit* m_titleBox;
    QPushButton* m_addButton;
    QCheckBox* m_autoReset;
    QCheckBox* m_askFirst;
    std::array<TimerRow*, TimerBoard::SlotCount> m_rows = {};
    QPointer<NotesWindow> m_notesWindow;
    QPointer<SaveAsWindow> m_saveAsWindow;
    bool m_unloaded = false;
    QString m_settingsFailure;
    bool m_settingsFailureReported = false;
};
