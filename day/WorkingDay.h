// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include "board/AwayTracker.h"
#include "board/SlotCommands.h"
#include "board/TimerBoard.h"
#include "history/HistoryFile.h"
#include "history/PendingHistory.h"
#include "storage/NoteStore.h"
#include "storage/RecoveryWriter.h"
#include "storage/SettingsStore.h"
#include "storage/TimersFile.h"

#include "DayQuestions.h"
#include "IdleWatch.h"

#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <functional>

struct RecoveryState;

// The day being tracked on one data directory: the board, its timers file, its notes and
// the two options, and the rules for saving and ending. Every front end goes through it:
// the main window, the control channel, a signal, the end of the session. None of them
// saves or ends anything on its own.
class WorkingDay : public QObject, public SlotCommands
{
    Q_OBJECT

public:
    // settings must outlive the day.
    WorkingDay(const QString& dataDir, SettingsStore& settings, QObject* parent = nullptr);
    ~WorkingDay() override;

    QString dataDir() const { return m_dataDir; }
    TimerBoard& board() { return m_board; }
    const TimerBoard& board() const { return m_board; }
    NoteStore& notes() { return m_notes; }
    const TimersFile& timersFile() const { return m_timersFile; }

    // Who answers the day's questions; none means nobody is there.
    void setQuestions(DayQuestions* questions) { m_questions = questions; }

    // The day's life, in order. Nothing acts on the board before it is Open: until then it
    // holds nothing that was loaded.
    enum class State
    {
        StartingUp,
        AskingAboutRecovery,
        Open,
        Ending,
        Ended,
    };
    State state() const { return m_state; }
    bool isOpen() const { return m_state == State::Open; }
    // Whether the day waits for a person's answer: the restore question, the time away, or
    // a question of a command.
    bool isAsking() const;

    bool autoReset() const { return m_autoReset; }
    bool askToResetNote() const { return m_askToResetNote; }
    void setAutoReset(bool on);
    void setAskToResetNote(bool on);

    // Who asked for a command: a person is told of failures and asked before time is lost;
    // for nobody (the command line, a signal) the day answers the safe way itself.
    enum class Asker
    {
        Person,
        Nobody,
    };

    // Loads the timers, asking first whether to restore the board of a run that did not end
    // normally, and the options (Auto Reset and Ask To Reset Note only after a whole read).
    // opened() says when the board is there.
    void startUp();

    // Save Timers: the timers file, then the options. Returns whether the timers were saved;
    // saveFailure() says why not. Before the day is open or after it ended, nothing is
    // written and nothing is lost: true.
    bool save(Asker asker = Asker::Nobody);
    QString saveFailure() const;
    // Whether the options reached the settings at their last save.
    bool optionsSaved() const { return m_optionsSaved; }
    // Why the last save of the options failed; empty when it worked.
    QString optionsSaveFailure() const;

    // Hide: saves, then asks the windows to go to the tray (even when the save failed).
    bool hide(Asker asker);
    // Asks the windows to show the board; while the restore question waits, the question.
    void show();
    // Reset: the slot's time, and its note as the options say.
    void resetTimer(int slot);

    // The rows' commands, which the command line's rules use too. Nothing happens before
    // the day is open or after it ended.
    const TimerSlot& slot(int i) const override { return m_board.slot(i); }
    // Start Timer or Stop Timer, as the row's button shows it.
    void toggleRun(int slot) override;
    // The slot's timer counts from now; one that counts already stays as it is.
    void startCounting(int slot);
    // The slot's timer stops counting; one that does not count stays as it is.
    void stopCounting(int slot);
    void deleteTimer(int slot) override;
    // A typed time (or title) field, e.g. setText(i, &TimerSlot::hours, "2"); leaving the
    // time boxes is finishTimeEdit().
    void setText(int slot, QString TimerSlot::*field, const QString& text) override;
    void finishTimeEdit(int slot) override;

    // Close: saves, then ends. After a failed save a person decides; for nobody the day goes
    // on. Returns whether the day ended (a person's answer may come later).
    bool close(Asker asker);
    // The end with nobody to ask (a signal, the end of the session, a lost display, --quit
    // while a question waits): every question takes its safe answer, the timers are saved
    // when they were loaded, and the day ends even when the save failed. Returns why the
    // save failed, or nothing.
    QString closeWithoutAsking();
    // Whether the day has ended or is ending: nothing more changes the board or its files.
    bool hasEnded() const { return m_state >= State::Ending; }

    // Every finished run and every correction of a time is appended to the history; why
    // the last append failed, or nothing. A record that could not be written waits, in
    // order, and is written before the next one or at the next save; pendingHistory()
    // counts them. What waits is kept on disk beside the history (pendingFile()) from the
    // moment it waits, and the next start writes what the history does not hold yet.
    const HistoryFile& history() const { return m_history; }
    QString historyFailure() const { return m_historyFailure; }
    qsizetype pendingHistory() const { return m_pendingHistory.size(); }
    const PendingHistory& pendingFile() const { return m_pendingFile; }
    // Time added to (or taken from, when negative) the slot's timer by other than its tick,
    // recorded now: an edit of its time, time the user says was not worked.
    void recordCorrection(int slot, qint64 seconds);
    // A day put right from the history's side (the Report window): the seconds added to
    // (taken from) title's time on date, recorded now with that date; the board's timers are
    // not touched. Refused, with the reason, for a day after today or when the line could not
    // be written.
    bool recordDayCorrection(const QString& title, QDate date, qint64 seconds, QString* failure);
    // Add Timer: a timer of this title in the first free slot, or, on a full board, none
    // (-1) and the announcement that the board is full.
    int addTimer(const QString& title);
    // Whether the board differs from the timers file as last saved or loaded.
    bool hasUnsavedChanges() const { return m_timersUnsaved; }
    // The window's close box: with nothing unsaved the day ends; otherwise the person says
    // whether to save first, to end without saving, or to stay. Returns whether the day ended
    // (a person's answer may come later).
    bool closeFromCloseBox();
    // A note being typed in a window: its slot and what it holds now. The day keeps it in
    // the recovery file and writes it to its note file as the day ends. A slot of -1: none.
    void setTypedNote(int slot, std::function<QString()> text);
    // Where the recovery file is kept and what it does; for tests.
    RecoveryWriter& recovery() { return m_recovery; }

    // Ask after this many minutes away (0: never). The desktop's watcher tells away() while
    // the day is open, from the first turn of the event loop after it opened, so the first
    // window is not kept waiting for it; answerAway() applies the answer to the board, and
    // the time taken off each timer goes to the history as its correction.
    int idleMinutes() const { return m_idleMinutes; }
    void setIdleMinutes(int minutes);
    AwayTracker& away() { return m_away; }
    IdleWatch& idleWatch() { return m_idleWatch; }
    // False when no question waits or the day is not open.
    bool answerAway(AwayTracker::Answer answer);

signals:
    // The board is loaded: the windows show it (MainWindow::showCentred).
    void opened();
    void optionsChanged();
    void hideRequested();
    void showRequested();
    // The day is ending: windows close what they have open.
    void ending();
    // The day is over: nothing more is written to the data directory.
    void ended();
    // What just happened, in a few words for a screen reader: "Report started", "Timers
    // saved". Said once for each outcome of the day's commands and of the board's changes
    // after start-up.
    void announcement(const QString& text);

private:
    bool saveFiles();
    void saveOptions();
    // The run's first failure to save the options is said once: to a person when one asked,
    // else on stderr as the day ends. Returns whether a person is told; dismissed runs when
    // they have read it.
    bool tellSettingsFailure(Asker asker, std::function<void()> dismissed = {});
    DayQuestions* person(Asker asker) const;
    void appendToHistory(const HistoryRecord& record);
    bool writePendingHistory();
    void keepPendingHistory(const QString& failure);
    QString historyFailureText(const QString& reason) const;
    QString pendingAtEnd() const;
    QString pendingAtClose() const;
    void appendKeptHistory();
    void removePendingFile();
    bool saveAndTell(Asker asker);
    QString savedText(bool saved) const;
    void announceSlotChange(int slot);
    QString spokenTimer(int slot, const QString& title) const;
    // The one way the day moves from one state to the next; each state's entry is here.
    void moveTo(State next);
    QString spokenTime(qint64 seconds) const;
    // The recovery file left by a run that did not end normally: restored or kept aside.
    void offerRecovery();
    // The answers to the restore question, each then loading the options. Yes: the board
    // kept in the recovery file, whose file goes with the first save unless it holds what
    // the board did not take, or runs the history could not (runsKept false). No: that file
    // kept aside, and the timers file loaded as it is.
    void restoreBoard(const RecoveryState& restored, bool runsKept);
    void keepRecoveryAside(Asker answeredBy);
    void loadBoard(bool restored);
    void endAfterTelling(Asker asker);
    void unload();
    bool appendInterruptedRuns(const RecoveryState& recovered);
    void keepRestoredRecovery(const QList<int>& leftOut, bool noteLeftOut, bool runsKept);
    void boardChanged();
    void boardTicked(int slot);
    void updateRecovery();
    bool writeTypedNote();
    // Carries out a person's answer only while the day is still open: an answer that comes
    // after the end changes nothing.
    template <class Answer>
    DayQuestions::Then<Answer> whileOpen(std::function<void(Answer)> carryOut);

    const QString m_dataDir;
    TimerBoard m_board;
    TimersFile m_timersFile;
    NoteStore m_notes;
    SettingsStore& m_settings;
    DayQuestions* m_questions = nullptr;
    State m_state = State::StartingUp;
    bool m_autoReset = false;
    bool m_askToResetNote = false;
    bool m_optionsSaved = true;
    QString m_settingsFailure;
    bool m_settingsFailureTold = false;
    HistoryFile m_history;
    QString m_historyFailure;
    QList<HistoryRecord> m_pendingHistory;
    PendingHistory m_pendingFile;
    // Whether m_pendingHistory is on disk in m_pendingFile; why not, when it is not.
    bool m_pendingKept = true;
    QString m_pendingKeptFailure;
    // What the announcements last saw of each slot: in use, ticking, its title. Nothing is
    // announced until start-up has loaded the board.
    struct SeenSlot
    {
        bool inUse = false;
        bool ticking = false;
        QString title;
        TimerSlot::RunState runState = TimerSlot::RunState::NeverUsed;
    };
    std::array<SeenSlot, TimerBoard::SlotCount> m_seenSlots;

    int m_idleMinutes = 0;
    AwayTracker m_away{m_board};
    IdleWatch m_idleWatch{m_away};
    RecoveryWriter m_recovery;
    bool m_timersUnsaved = false;
    int m_typedNoteSlot = -1;
    std::function<QString()> m_typedNote;
};
