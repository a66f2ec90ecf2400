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

    // Starts the day and shows the window centred on the screen.
    void startUp();

    // Where the Save-As window opens: the data directory unless set otherwise.
    void setSaveAsFolder(const SaveAsFolder& folder) { m_saveAsFolder = folder; }

    // Paints an image of the window onto the printer, scaled to fit its page.
    bool printWindow(QPrinter& printer);

    // Save Timers: a failure is reported in a message box.
    void saveCommand();
    // Hide: saves (a failure is reported in a message box) and hides the window in the tray.
    void hideCommand();
    // Close: saves, and on a failed save closes only when the user says so.
    void closeCommand();

    void tell(const QString& failure) override;
    bool closeDespiteFailedSave(const QString& failure) override;
    bool resetNoteToo(int slot) override;
    bool restoreRecovered(const QDateTime& when) override;
    CloseAnswer saveBeforeClosing() override;
    void withdrawQuestions() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void addTitleBar();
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
    // Shows a message box until it is answered, or withdrawn with safeAnswer.
    int ask(QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons,
            QMessageBox::StandardButton defaultButton, QMessageBox::StandardButton safeAnswer);

    WorkingDay& m_day;
    SaveAsFolder m_saveAsFolder;
    TrayIcon m_tray;

    QLineEdit* m_titleBox;
    QPushButton* m_addButton;
    AwayOption* m_awayOption;
    QCheckBox* m_autoReset;
    QCheckBox* m_askFirst;
    std::array<TimerRow*, TimerBoard::SlotCount> m_rows = {};
    QPointer<NotesWindow> m_notesWindow;
    QPointer<SaveAsWindow> m_saveAsWindow;
    // Says the day's outcomes to a screen reader.
    Announcer* m_announcer;
    // The message boxes open now, innermost last, each with its answer for nobody.
    QList<std::pair<QPointer<QMessageBox>, QMessageBox::StandardButton>> m_openQuestions;
};
