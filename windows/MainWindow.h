// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include "Layout.h"
#include "SaveAsFolder.h"
#include "TrayIcon.h"
#include "board/TimerBoard.h"
#include "day/DayQuestions.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <array>

class AwayOption;
class Announcer;
class NotesWindow;
class ReportWindow;
class SaveAsWindow;
class TimerRow;
class WorkingDay;
class QCheckBox;
class QLineEdit;
class QPrinter;
class QPushButton;

// The main window: the ten rows of the board, adding timers, the two options and the
// command bar. A view of the working day: every command goes to the day, and the window
// answers the day's questions in message boxes.
class MainWindow : public QWidget, public DayQuestions
{
    Q_OBJECT

public:
    // day must outlive the window.
    explicit MainWindow(WorkingDay& day, QWidget* parent = nullptr);
    ~MainWindow() override;

    WorkingDay& day() { return m_day; }
    TimerBoard& board();
    TrayIcon& trayIcon() { return m_tray; }

    // Starts the day; the window shows, centred on the screen, once the board is loaded.
    void startUp();

    // Where the Save-As window opens: the data directory unless set otherwise.
    void setSaveAsFolder(const SaveAsFolder& folder) { m_saveAsFolder = folder; }

    // Report...: the Report window, one at a time, brought to the front when open.
    void reportCommand();
    // The Report window while it is open.
    ReportWindow* reportWindow() const;

    // Paints an image of the window onto the printer, scaled to fit its page.
    bool printWindow(QPrinter& printer);

    // Save Timers: a failure is reported in a message box.
    void saveCommand();
    // Hide: saves (a failure is reported in a message box) and hides the window in the tray.
    void hideCommand();
    // Close: saves, and on a failed save closes only when the user says so.
    void closeCommand();

    void tell(const QString& failure, std::function<void()> dismissed) override;
    void closeDespiteFailedSave(const QString& failure, Then<bool> answered) override;
    void resetNoteToo(int slot, Then<bool> answered) override;
    void restoreRecovered(const QDateTime& when, Then<bool> answered) override;
    void saveBeforeClosing(Then<CloseAnswer> answered) override;
    bool isAsking() const override;
    void raiseQuestions() override;
    void withdrawQuestions() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    // The rows hear the ticks only while the window is shown.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void addTitleBar();
    void addAwayKey();
    void addHeadings();
    void addOptions();
    void addCommandBar();
    void addLine(const Layout::Control& control);
    void addTimerFromTitleBox();
    void openNote(int slot);
    // Ctrl+Up and Ctrl+Down: the same control of the previous or next timer.
    void addRowKeys();
    void moveToRow(int step);
    void focusNearestRow(int slot);
    void saveAsCommand();
    void printCommand();
    void showOptions();
    // The window goes to the tray, or where the desktop has none, is minimised on X11 and
    // left shown on Wayland.
    void hideToTray();
    // Brings the window back from the tray or from a minimised state.
    void restoreWindow();
    // The day ends: the tray icon goes and the side windows let go.
    void unload();
    void showCentred();
    // Opens a message box and returns at once; answered gets the button pressed, unless the
    // box is withdrawn first.
    void ask(QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons,
             QMessageBox::StandardButton defaultButton,
             std::function<void(QMessageBox::StandardButton)> answered);

    WorkingDay& m_day;
    SaveAsFolder m_saveAsFolder;
    TrayIcon m_tray;

    QLineEdit* m_titleBox;
    QPushButton* m_addButton;
    AwayOption* m_awayOption;
    QCheckBox* m_autoReset;
    QCheckBox* m_askFirst;
    // What the rows' buttons and edits do.
    std::array<TimerRow*, TimerBoard::SlotCount> m_rows = {};
    QMetaObject::Connection m_ticksToRows;
    QPointer<NotesWindow> m_notesWindow;
    QPointer<SaveAsWindow> m_saveAsWindow;
    QPointer<ReportWindow> m_reportWindow;
    // Says the day's outcomes to a screen reader.
    Announcer* m_announcer;
    // The message boxes open now, the latest last.
    QList<QPointer<QMessageBox>> m_openBoxes;
};
