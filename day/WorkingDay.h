#pragma once

#include "board/AwayTracker.h"
#include "board/TimerBoard.h"
#include "history/HistoryFile.h"
#include "storage/NoteStore.h"
#include "storage/RecoveryWriter.h"
#include "storage/SettingsStore.h"
#include "storage/TimersFile.h"

#include <QObject>
#include <QString>

#include <array>
#include <functional>

class DayQuestions;

// The day being tracked on one data directory: the board, its timers file, its notes and
// the two options, and the rules for saving and ending. Every front end goes through it:
// the main window, the control channel, a signal, the end of the session. None of them
// saves or ends anything on its own.
class WorkingDay : public QObject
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

    // Loads the timers and, only when the whole file was read, the options.
    void startUp();

    // Save Timers: the timers file, then the options. Returns whether the timers were saved;
    // saveFailure() says why not.
    bool save(Asker asker = Asker::Nobody);
    QString saveFailure() const;
    // Whether the options reached the settings at their last save.
    bool optionsSaved() const { return m_optionsSaved; }
    // Why the last save of the options failed; empty when it worked.
    QString optionsSaveFailure() const;

    // Hide: saves, then asks the windows to go to the tray (even when the save failed).
    bool hide(Asker asker);
    // Asks the windows to show the board.
    void show();
    // Reset: the slot's time, and its note as the options say.
    void resetTimer(int slot);

    // Close: saves, then ends. After a failed save a person decides; for nobody the day goes
    // on. Returns whether the day ended.
    bool close(Asker asker);
    // The end with nobody to ask (a signal, the end of the session): saves, and ends even
    // when the save failed. Returns why the save failed, or nothing.
    QString closeWithoutAsking();
    // The unload: the options are saved, the windows let go, the lock may go. The timers
    // file is not written. Runs once.
    void end();
    bool hasEnded() const { return m_ended; }

    // Every finished run and every correction of a time is appended to the history; why
    // the last append failed, or nothing.
    const HistoryFile& history() const { return m_history; }
    QString historyFailure() const { return m_historyFailure; }
    // Time added to (or taken from, when negative) the slot's timer by other than its tick,
    // recorded now: an edit of its time, time the user says was not worked.
    void recordCorrection(int slot, qint64 seconds);
    // Add Timer: a timer of this title in the first free slot, or, on a full board, none
    // (-1) and the announcement that the board is full.
    int addTimer(const QString& title);
    // Whether the board differs from the timers file as last saved or loaded.
    bool hasUnsavedChanges() const { return m_timersUnsaved; }
    // The window's close box: with nothing unsaved the day ends; otherwise the person says
    // whether to save first, to end without saving, or to stay. Returns whether the day ended.
    bool closeFromCloseBox();
    // A note being typed in a window: its slot and what it holds now. The day keeps it in
    // the recovery file and writes it to its note file as the day ends. A slot of -1: none.
    void setTypedNote(int slot, std::function<QString()> text);
    // Where the recovery file is kept and what it does; for tests.
    RecoveryWriter& recovery() { return m_recovery; }

    // Ask after this many minutes away (0: never). The desktop's watcher tells away();
    // answerAway() applies the answer to the board, and the time taken off each timer goes
    // to the history as its correction.
    int idleMinutes() const { return m_idleMinutes; }
    void setIdleMinutes(int minutes);
    AwayTracker& away() { return m_away; }
    // False when no question waits.
    bool answerAway(AwayTracker::Answer answer);

signals:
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
    // else on stderr as the day ends.
    void tellSettingsFailure(Asker asker);
    DayQuestions* person(Asker asker) const;
    void appendToHistory(const HistoryRecord& record);
    bool saveAndTell(Asker asker);
    QString savedText(bool saved) const;
    void announceSlotChange(int slot);
    QString spokenTimer(int slot, const QString& title) const;
    QString spokenTime(qint64 seconds) const;
    // The recovery file left by a run that did not end normally: restored or kept aside.
    void offerRecovery();
    void boardChanged();
    void updateRecovery();
    bool writeTypedNote();
    // A command that ends the day came while a question was open (its event loop runs):
    // the question is answered the safe way; during the start-up the end waits for it.
    bool deferredForQuestion();

    const QString m_dataDir;
    TimerBoard m_board;
    TimersFile m_timersFile;
    NoteStore m_notes;
    SettingsStore& m_settings;
    DayQuestions* m_questions = nullptr;
    bool m_autoReset = false;
    bool m_askToResetNote = false;
    bool m_ended = false;
    bool m_optionsSaved = true;
    QString m_settingsFailure;
    bool m_settingsFailureTold = false;
    HistoryFile m_history;
    QString m_historyFailure;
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
    bool m_announcing = false;

    int m_idleMinutes = 0;
    AwayTracker m_away{m_board};
    RecoveryWriter m_recovery;
    bool m_timersUnsaved = false;
    // The person chose to end without saving: the recovery file goes all the same.
    bool m_unsavedDropped = false;
    int m_typedNoteSlot = -1;
    std::function<QString()> m_typedNote;
    int m_questionsOpen = 0;
    bool m_startingUp = false;
    bool m_endRequested = false;
    bool m_saveRequested = false;
};
