// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "WorkingDay.h"

#include "DayQuestions.h"
#include "board/LocaleTexts.h"
#include "history/HistoryCsv.h"
#include "storage/LineReader.h"
#include "storage/ProgramNames.h"
#include "storage/RecoveryState.h"

#include <QPointer>
#include <QTimer>
#include <QtGlobal>

#include <cstdio>

namespace {

// Standard error speaks English, as the command line does.
void warn(const QString& text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

} // namespace

WorkingDay::WorkingDay(const QString& dataDir, SettingsStore& settings, QObject* parent)
    : QObject(parent), m_dataDir(dataDir), m_timersFile(dataDir), m_notes(dataDir),
      m_settings(settings), m_history(dataDir), m_pendingFile(dataDir), m_recovery(dataDir, [this] {
          const bool typed = m_typedNoteSlot >= 0 && m_typedNote;
          return RecoveryState::fromBoard(m_board, typed ? m_typedNoteSlot : -1,
                                          typed ? m_typedNote() : QString());
      })
{
    connect(&m_board, &TimerBoard::slotChanged, this, &WorkingDay::boardChanged);
    connect(&m_board, &TimerBoard::countChanged, this, &WorkingDay::boardChanged);
    m_board.setTickObserver([this](int slot) { boardTicked(slot); });
    connect(&m_recovery, &RecoveryWriter::writeFailed, this, [this](const QString& reason) {
        warn(QStringLiteral("Tallywick could not keep the unsaved timers in %1: %2")
                 .arg(m_recovery.file().path(), reason));
    });
    connect(&m_board, &TimerBoard::runFinished, this, [this](int slot, const TimerBoard::Run& run) {
        appendToHistory(HistoryRecord::run(slot, run.title, run.started, run.stopped, run.seconds));
    });
    connect(&m_board, &TimerBoard::timeCorrected, this, &WorkingDay::recordCorrection);
    connect(&m_board, &TimerBoard::slotChanged, this, &WorkingDay::announceSlotChange);
}

void WorkingDay::recordCorrection(int slot, qint64 seconds)
{
    appendToHistory(
        HistoryRecord::correction(slot, m_board.slot(slot).title, m_board.now(), seconds));
}

bool WorkingDay::recordDayCorrection(const QString& title, QDate date, qint64 seconds,
                                     QString* failure)
{
    const QDateTime now = m_board.now();
    if (date > now.date()) {
        *failure = tr("A day that has not come yet cannot be put right.");
        return false;
    }
    // The row of a timer with that title, so that the line names it as an edit there does.
    int slot = 0;
    for (int i = 0; i <= m_board.lastIndex(); ++i) {
        if (m_board.slot(i).title == title) {
            slot = i;
            break;
        }
    }
    HistoryRecord record = HistoryRecord::correction(slot, title, now, seconds);
    record.date = date;
    appendToHistory(record);
    *failure = m_historyFailure;
    return failure->isEmpty();
}

void WorkingDay::appendToHistory(const HistoryRecord& record)
{
    const bool wasWritten = m_pendingHistory.isEmpty();
    m_pendingHistory.append(record);
    // A person is told once, until the history can be written again.
    if (!writePendingHistory() && wasWritten && isOpen() && m_questions)
        m_questions->tell(m_historyFailure, {});
}

// What waits goes first, so that the history keeps its order. After a failure part of it
// may be there already (written, then its flush failed; or appended by the start before a
// kill could remove the file): only what the history does not hold is written then.
bool WorkingDay::writePendingHistory()
{
    if (m_pendingHistory.isEmpty())
        return true;
    QString failure;
    const bool written = m_historyFailure.isEmpty()
                             ? m_history.append(m_pendingHistory, &failure)
                             : m_history.appendNewRuns(m_pendingHistory, &failure);
    if (!written) {
        keepPendingHistory(failure);
        // Said each time on stderr: every line not written is time the reports miss.
        qWarning("%s: %s", qPrintable(ProgramNames::programName()), qPrintable(m_historyFailure));
        return false;
    }
    m_pendingHistory.clear();
    m_historyFailure.clear();
    removePendingFile();
    return true;
}

void WorkingDay::removePendingFile()
{
    QString failure;
    if (!m_pendingFile.keep({}, &failure))
        warn(QStringLiteral("Tallywick wrote the lines kept in %1 to the history but could not "
                            "remove that file (%2); the next start skips them.")
                 .arg(m_pendingFile.path(), failure));
}

// What waits goes to disk at once, so that a kill or a power cut loses none of it.
void WorkingDay::keepPendingHistory(const QString& failure)
{
    m_pendingKept = m_pendingFile.keep(m_pendingHistory, &m_pendingKeptFailure);
    m_historyFailure = historyFailureText(failure);
}

QString WorkingDay::historyFailureText(const QString& reason) const
{
    const QString failure = reason.endsWith(u'.') ? reason.chopped(1) : reason;
    if (m_pendingKept)
        return QStringLiteral("A line of the history could not be written: %1; it is kept in %2 "
                              "and written with the next one, or at the next start.")
            .arg(failure, m_pendingFile.path());
    return QStringLiteral("A line of the history could not be written: %1; it waits and is "
                          "written with the next one, but it could not be kept on disk (%2): "
                          "a kill loses it, and an end prints it on standard error.")
        .arg(failure, m_pendingKeptFailure);
}

// What the end says of the lines still waiting: where they are kept, or, when nowhere, the
// lines themselves.
QString WorkingDay::pendingAtEnd() const
{
    const QString lines = QStringLiteral("%1 line(s) of the history").arg(m_pendingHistory.size());
    if (m_pendingKept)
        return QStringLiteral("Tallywick could not write %1 to %2: they are kept in %3 and "
                              "written to the history at the next start.")
            .arg(lines, m_history.path(), m_pendingFile.path());
    QByteArray text;
    for (const HistoryRecord& record : m_pendingHistory)
        text += HistoryCsv::line(record);
    return QStringLiteral("Tallywick could not write %1 to %2, nor keep them in %3 (%4); here "
                          "they are, to add to it by hand:\n%5")
        .arg(lines, m_history.path(), m_pendingFile.path(), m_pendingKeptFailure,
             QString::fromUtf8(text.chopped(1)));
}

// Lines an earlier run could not write wait beside the history: they go first, before
// anything is asked, and their file goes once the history holds them.
void WorkingDay::appendKeptHistory()
{
    QString reason;
    const std::optional<QList<HistoryRecord>> kept = m_pendingFile.read(&reason);
    if (!kept) {
        QString notMoved;
        const QString aside = m_pendingFile.keepAside(&notMoved);
        warn(aside.isEmpty()
                 ? QStringLiteral("Tallywick found %1 and does not read it (%2); it could not "
                                  "be moved aside (%3) and stays as it is.")
                       .arg(m_pendingFile.path(), reason, notMoved)
                 : QStringLiteral("Tallywick found %1 and does not read it (%2); kept it as %3.")
                       .arg(m_pendingFile.path(), reason, aside));
        return;
    }
    if (kept->isEmpty())
        return;
    QString failure;
    if (!m_history.appendNewRuns(*kept, &failure)) {
        // They wait with this run's own, in the file that holds them already.
        m_pendingHistory = *kept;
        m_pendingKept = true;
        m_historyFailure = historyFailureText(failure);
        warn(m_historyFailure);
        return;
    }
    removePendingFile();
}

bool WorkingDay::isAsking() const
{
    return m_state == State::AskingAboutRecovery || m_away.hasQuestion() ||
           (m_questions && m_questions->isAsking());
}

template <class Answer>
DayQuestions::Then<Answer> WorkingDay::whileOpen(std::function<void(Answer)> carryOut)
{
    return [day = QPointer<WorkingDay>(this), carryOut = std::move(carryOut)](Answer answer) {
        if (day && day->isOpen())
            carryOut(answer);
    };
}

// The day only goes forward: a state it has passed is never entered again.
void WorkingDay::moveTo(State next)
{
    if (next <= m_state)
        return;
    m_state = next;
    switch (next) {
    case State::StartingUp:
    case State::AskingAboutRecovery:
        break;
    case State::Open:
        emit opened();
        // After the windows it opens have been shown: an option turned on meanwhile has
        // made the watcher already.
        QTimer::singleShot(0, this, [this] {
            if (isOpen() && !m_idleWatch.hasWatcher())
                m_idleWatch.watch(m_idleMinutes);
        });
        // Lines an earlier run kept that the history still cannot take.
        if (!m_pendingHistory.isEmpty() && m_questions)
            m_questions->tell(m_historyFailure, {});
        // A restored board is saved at once; the file it replaces is kept as a backup.
        if (m_timersUnsaved)
            save(Asker::Person);
        break;
    case State::Ending:
        unload();
        moveTo(State::Ended);
        break;
    case State::Ended:
        emit ended();
        break;
    }
}

WorkingDay::~WorkingDay() = default;

void WorkingDay::setAutoReset(bool on)
{
    if (m_autoReset == on)
        return;
    m_autoReset = on;
    emit optionsChanged();
}

void WorkingDay::setAskToResetNote(bool on)
{
    if (m_askToResetNote == on)
        return;
    m_askToResetNote = on;
    emit optionsChanged();
}

void WorkingDay::startUp()
{
    if (m_state != State::StartingUp)
        return;
    appendKeptHistory();
    offerRecovery();
}

void WorkingDay::offerRecovery()
{
    QString reason;
    const std::optional<RecoveryState> recovered = RecoveryState::load(m_dataDir, &reason);
    if (!recovered) {
        // Nothing is thrown away unasked: a later run's recovery file must not replace it.
        if (m_recovery.file().exists()) {
            const QString kept = m_recovery.file().keepAside();
            if (kept.isEmpty())
                warn(QStringLiteral("Tallywick found a recovery file it cannot read (%1) and "
                                    "could not move it aside (%2); it stays as it is.")
                         .arg(reason, m_recovery.file().errorString()));
            else
                warn(QStringLiteral(
                         "Tallywick found a recovery file it cannot read (%1); kept it as %2.")
                         .arg(reason, kept));
        }
        loadBoard(false);
        moveTo(State::Open);
        return;
    }
    // The runs a crash cut are tracked time whatever the answer: in the history before it.
    const bool runsKept = appendInterruptedRuns(*recovered);
    if (!m_questions) {
        keepRecoveryAside(Asker::Nobody);
        moveTo(State::Open);
        return;
    }
    moveTo(State::AskingAboutRecovery);
    m_questions->restoreRecovered(
        recovered->when,
        [day = QPointer<WorkingDay>(this), recovered = *recovered, runsKept](bool restore) {
            if (!day || day->m_state != State::AskingAboutRecovery)
                return;
            if (restore)
                day->restoreBoard(recovered, runsKept);
            else
                day->keepRecoveryAside(Asker::Person);
            day->moveTo(State::Open);
        });
}

void WorkingDay::restoreBoard(const RecoveryState& restored, bool runsKept)
{
    const QList<int> leftOut = restored.applyTo(m_board);
    keepRestoredRecovery(leftOut, !restored.noteFits(), runsKept);
    if (restored.noteSlot >= 0 && restored.noteFits() &&
        !m_notes.write(restored.noteSlot, restored.noteText))
        warn(QStringLiteral("Tallywick could not restore the note of row %1: %2")
                 .arg(restored.noteSlot + 1)
                 .arg(m_notes.errorString()));
    m_timersFile.keepBackupAtNextSave();
    m_timersUnsaved = true;
    loadBoard(true);
}

void WorkingDay::keepRecoveryAside(Asker answeredBy)
{
    // Nothing is thrown away unasked: a later run's recovery file must not replace it.
    const QString kept = m_recovery.file().keepAside();
    if (kept.isEmpty())
        warn(QStringLiteral("Tallywick could not keep the recovery file aside: %1")
                 .arg(m_recovery.file().errorString()));
    else if (answeredBy == Asker::Nobody)
        warn(QStringLiteral("Tallywick did not close normally last time, and nobody is "
                            "there to answer whether to restore those timers: they are "
                            "kept in %1, and the timers file is loaded as it was.")
                 .arg(kept));
    loadBoard(false);
}

// The idle minutes are an option of their own: read whatever the timers file held.
void WorkingDay::loadBoard(bool restored)
{
    const bool whole = restored || m_timersFile.load(m_board);
    const SettingsStore::Options options = m_settings.load();
    setIdleMinutes(options.idleMinutes);
    if (!whole || !options.autoReset)
        return;
    setAutoReset(*options.autoReset);
    if (options.askFirst)
        setAskToResetNote(*options.askFirst);
}

bool WorkingDay::appendInterruptedRuns(const RecoveryState& recovered)
{
    QList<HistoryRecord> runs;
    for (const RecoveryState::InterruptedRun& r : recovered.interruptedRuns())
        runs << HistoryRecord::run(r.slot, r.run.title, r.run.started, r.run.stopped,
                                   r.run.seconds);
    QString failure;
    if (m_history.appendNewRuns(runs, &failure))
        return true;
    warn(QStringLiteral("Tallywick could not write the runs a crash cut to the history: %1")
             .arg(failure));
    // They wait behind the lines kept before them, and are kept on disk as those are.
    m_pendingHistory << runs;
    keepPendingHistory(failure);
    return m_pendingKept;
}

// The restored file goes with the first save, unless it holds what the board did not take.
void WorkingDay::keepRestoredRecovery(const QList<int>& leftOut, bool noteLeftOut, bool runsKept)
{
    if (leftOut.isEmpty() && !noteLeftOut && runsKept) {
        m_recovery.file().adopt();
        return;
    }
    QStringList rows;
    for (const int slot : leftOut)
        rows << QString::number(slot + 1);
    const QString kept = m_recovery.file().keepAside();
    if (!leftOut.isEmpty())
        warn(QStringLiteral("Tallywick did not restore row %1: a timer longer than a line of the "
                            "timers file may be (%2 bytes).")
                 .arg(rows.join(QStringLiteral(", ")))
                 .arg(LineReader::LargestShownText));
    if (noteLeftOut)
        warn(QStringLiteral("Tallywick did not restore the note being typed: it is longer than a "
                            "note may be (%1 bytes).")
                 .arg(LineReader::LargestShownText));
    warn(kept.isEmpty() ? QStringLiteral("Tallywick could not keep the recovery file aside: %1")
                              .arg(m_recovery.file().errorString())
                        : QStringLiteral("Tallywick kept the recovery file as %1.").arg(kept));
}

DayQuestions* WorkingDay::person(Asker asker) const
{
    return asker == Asker::Person ? m_questions : nullptr;
}

bool WorkingDay::saveFiles()
{
    if (!m_pendingHistory.isEmpty())
        writePendingHistory();
    const bool saved = m_timersFile.save(m_board);
    if (saved) {
        m_timersUnsaved = false;
        updateRecovery();
    }
    saveOptions();
    return saved;
}

bool WorkingDay::save(Asker asker)
{
    if (!isOpen())
        return true;
    const bool saved = saveAndTell(asker);
    emit announcement(savedText(saved));
    return saved;
}

bool WorkingDay::saveAndTell(Asker asker)
{
    const bool saved = saveFiles();
    if (!saved && person(asker))
        person(asker)->tell(saveFailure(), {});
    tellSettingsFailure(asker);
    return saved;
}

QString WorkingDay::saveFailure() const
{
    return tr("The timers could not be saved to %1.\n\n%2")
        .arg(m_timersFile.path(), m_timersFile.errorString());
}

void WorkingDay::saveOptions()
{
    m_optionsSaved = m_settings.save(m_autoReset, m_askToResetNote, m_idleMinutes);
    if (!m_optionsSaved && m_settingsFailure.isEmpty())
        m_settingsFailure = optionsSaveFailure();
}

QString WorkingDay::optionsSaveFailure() const
{
    if (m_optionsSaved)
        return {};
    return tr("The options could not be saved to %1.\n\n%2")
        .arg(m_settings.fileName(), m_settings.errorString());
}

// Settings that cannot be written usually stay so for the whole run: the first failure is
// said, and no later one.
bool WorkingDay::tellSettingsFailure(Asker asker, std::function<void()> dismissed)
{
    if (m_settingsFailure.isEmpty() || m_settingsFailureTold)
        return false;
    if (person(asker)) {
        m_settingsFailureTold = true;
        person(asker)->tell(m_settingsFailure, std::move(dismissed));
        return true;
    }
    if (hasEnded()) {
        m_settingsFailureTold = true;
        qWarning(
            "%s: %s", qPrintable(ProgramNames::programName()),
            qPrintable(
                QString(m_settingsFailure).replace(QStringLiteral("\n\n"), QStringLiteral(" "))));
    }
    return false;
}

bool WorkingDay::hide(Asker asker)
{
    if (!isOpen())
        return true;
    const bool saved = saveAndTell(asker);
    // One announcement for both, while the window is still there to say it.
    //: What Hide did, for a screen reader: "Timers saved, hidden to the tray".
    emit announcement(tr("%1, hidden to the tray").arg(savedText(saved)));
    emit hideRequested();
    return saved;
}

// Until the board is loaded only the restore question can be shown: an empty board would
// look as if the timers were gone.
void WorkingDay::show()
{
    if (isOpen())
        emit showRequested();
    else if (m_state == State::AskingAboutRecovery && m_questions)
        m_questions->raiseQuestions();
}

void WorkingDay::resetTimer(int slot)
{
    if (!isOpen())
        return;
    m_board.resetTimer(slot);
    emit announcement(tr("%1 reset").arg(spokenTimer(slot, m_board.slot(slot).title)));
    if (m_autoReset)
        m_notes.eraseNote(slot);
    else if (m_askToResetNote && !m_questions)
        warn(QStringLiteral("Nobody is there to answer \"Reset Note Too?\": the note of row %1 "
                            "is kept.")
                 .arg(slot + 1));
    else if (m_askToResetNote)
        m_questions->resetNoteToo(slot, whileOpen<bool>([this, slot](bool resetNote) {
                                      if (resetNote)
                                          m_notes.eraseNote(slot);
                                  }));
}

void WorkingDay::toggleRun(int slot)
{
    if (isOpen())
        m_board.toggleRun(slot);
}

void WorkingDay::startCounting(int slot)
{
    const TimerSlot& timer = m_board.slot(slot);
    if (!isOpen() || !timer.inUse || timer.ticking)
        return;
    // Reset while it ran, or added where a running timer was deleted, a timer still shows
    // Stop Timer though it does not count: it is stopped first, so that it starts afresh.
    if (timer.nextPressStops)
        m_board.toggleRun(slot);
    m_board.toggleRun(slot);
}

void WorkingDay::stopCounting(int slot)
{
    const TimerSlot& timer = m_board.slot(slot);
    if (isOpen() && timer.inUse && timer.ticking)
        m_board.toggleRun(slot);
}

void WorkingDay::deleteTimer(int slot)
{
    if (isOpen())
        m_board.deleteTimer(slot);
}

void WorkingDay::setText(int slot, QString TimerSlot::*field, const QString& text)
{
    if (isOpen())
        m_board.setText(slot, field, text);
}

void WorkingDay::finishTimeEdit(int slot)
{
    if (isOpen())
        m_board.finishTimeEdit(slot);
}

bool WorkingDay::close(Asker asker)
{
    if (!isOpen())
        return hasEnded();
    if (saveFiles()) {
        endAfterTelling(asker);
        return hasEnded();
    }
    if (person(asker))
        // Closed anyway: the recovery file keeps what the timers file could not take.
        person(asker)->closeDespiteFailedSave(saveFailure(),
                                              whileOpen<bool>([this, asker](bool closeAnyway) {
                                                  if (closeAnyway)
                                                      endAfterTelling(asker);
                                              }));
    return hasEnded();
}

// A failure of the options not yet said to the person is said before the windows go, and
// then where the lines the history could not take wait.
void WorkingDay::endAfterTelling(Asker asker)
{
    const auto end = [day = QPointer<WorkingDay>(this), asker] {
        if (!day || !day->isOpen())
            return;
        const auto unload = [day] {
            if (day && day->isOpen())
                day->moveTo(State::Ending);
        };
        if (day->m_historyFailure.isEmpty() || !day->person(asker))
            unload();
        else
            day->person(asker)->tell(day->pendingAtClose(), unload);
    };
    if (!tellSettingsFailure(asker, end))
        end();
}

// Runs still counting join what waits as the day ends, so no count is given.
QString WorkingDay::pendingAtClose() const
{
    if (!m_pendingKept)
        return QStringLiteral("Lines of the history could not be written to %1, nor kept in %2 "
                              "(%3). Tallywick prints them on standard error as it ends, to add "
                              "to the history by hand.")
            .arg(m_history.path(), m_pendingFile.path(), m_pendingKeptFailure);
    return QStringLiteral("Lines of the history could not be written to %1. They are kept in %2 "
                          "and written to the history at the next start.")
        .arg(m_history.path(), m_pendingFile.path());
}

QString WorkingDay::closeWithoutAsking()
{
    switch (m_state) {
    case State::StartingUp:
        moveTo(State::Ended);
        return {};
    case State::AskingAboutRecovery:
        // The safe answer: both files kept, and nothing written over them (the runs the crash
        // cut went to the history before the question).
        keepRecoveryAside(Asker::Nobody);
        moveTo(State::Ending);
        return {};
    case State::Open:
        break;
    case State::Ending:
    case State::Ended:
        return {};
    }
    const QString failure = saveFiles() ? QString() : saveFailure();
    moveTo(State::Ending);
    return failure;
}

// The unload: the options are saved, the windows let go, the lock may go; the timers file
// is not written. Every step runs whatever the others did.
void WorkingDay::unload()
{
    if (m_questions)
        m_questions->withdrawQuestions();
    // Unanswered, the time away stays counted, as Keep Them keeps it.
    if (m_away.hasQuestion())
        m_away.answer(AwayTracker::Answer::Keep);
    m_idleWatch.watch(0);
    // An edit of a time still open counts as left.
    for (int i = 0; i < TimerBoard::SlotCount; ++i)
        m_board.finishTimeEdit(i);
    m_board.endRuns();
    const bool noteKept = writeTypedNote();
    saveOptions();
    emit ending();
    // Said after the windows have gone: maybe nobody is there to answer.
    tellSettingsFailure(Asker::Nobody);
    if (!m_pendingHistory.isEmpty())
        warn(pendingAtEnd());
    // What could not be saved stays in the recovery file for the next start.
    if (m_timersUnsaved || !noteKept)
        m_recovery.finish();
    else
        m_recovery.markSaved();
}

bool WorkingDay::closeFromCloseBox()
{
    if (!isOpen())
        return hasEnded();
    if (!m_timersUnsaved) {
        moveTo(State::Ending);
        return true;
    }
    if (!m_questions) {
        warn(QStringLiteral("Nobody is there to answer \"Save the timers before closing?\": "
                            "the timers are saved as Close saves them."));
        return close(Asker::Nobody);
    }
    m_questions->saveBeforeClosing(
        whileOpen<DayQuestions::CloseAnswer>([this](DayQuestions::CloseAnswer answer) {
            switch (answer) {
            case DayQuestions::CloseAnswer::Save:
                close(Asker::Person);
                break;
            case DayQuestions::CloseAnswer::DontSave:
                // The person drops what is unsaved: the recovery file goes too.
                m_timersUnsaved = false;
                moveTo(State::Ending);
                break;
            case DayQuestions::CloseAnswer::Cancel:
                break;
            }
        }));
    return hasEnded();
}

void WorkingDay::setTypedNote(int slot, std::function<QString()> text)
{
    m_typedNoteSlot = text ? slot : -1;
    m_typedNote = m_typedNoteSlot >= 0 ? std::move(text) : nullptr;
    if (isOpen())
        updateRecovery();
}

void WorkingDay::boardChanged()
{
    if (!isOpen())
        return;
    m_timersUnsaved = true;
    m_recovery.markChanged();
}

void WorkingDay::boardTicked(int slot)
{
    if (!isOpen())
        return;
    m_timersUnsaved = true;
    m_recovery.tick(slot);
}

void WorkingDay::updateRecovery()
{
    if (m_timersUnsaved || m_typedNoteSlot >= 0)
        m_recovery.markChanged();
    else
        m_recovery.markSaved();
}

// Written as the Notes window's Close writes it. Returns false when the note could not be.
bool WorkingDay::writeTypedNote()
{
    if (m_typedNoteSlot < 0)
        return true;
    QString text = m_typedNote();
    if (text.isEmpty())
        text = NoteStore::emptyNote();
    if (!m_notes.write(m_typedNoteSlot, text)) {
        warn(QStringLiteral("Tallywick could not save the note being typed to %1: %2")
                 .arg(m_notes.path(m_typedNoteSlot), m_notes.errorString()));
        return false;
    }
    m_typedNoteSlot = -1;
    m_typedNote = nullptr;
    return true;
}

int WorkingDay::addTimer(const QString& title)
{
    if (!isOpen())
        return -1;
    const int slot = m_board.addTimer(title);
    if (slot < 0)
        emit announcement(tr("The board is full"));
    return slot;
}

QString WorkingDay::savedText(bool saved) const
{
    return saved ? tr("Timers saved") : tr("The timers could not be saved");
}

// A timer as a screen reader hears it: the start of its title on one line, or its row.
QString WorkingDay::spokenTimer(int slot, const QString& title) const
{
    constexpr int SpokenLength = 60;
    const QString spoken = title.left(SpokenLength).simplified();
    return spoken.isEmpty() ? tr("Row %1").arg(slot + 1) : spoken;
}

// A time as a screen reader says it: "1 hour 5 minutes", seconds only under a minute.
QString WorkingDay::spokenTime(qint64 seconds) const
{
    const int hours = int(seconds / 3600);
    const int minutes = int(seconds / 60 % 60);
    if (hours == 0 && minutes == 0)
        return tr("%n second(s)", nullptr, int(seconds));
    const QString minutesText = tr("%n minute(s)", nullptr, minutes);
    if (hours == 0)
        return minutesText;
    const QString hoursText = tr("%n hour(s)", nullptr, hours);
    //: A time counted, for a screen reader: "1 hour 5 minutes".
    return minutes == 0 ? hoursText : tr("%1 %2").arg(hoursText, minutesText);
}

void WorkingDay::announceSlotChange(int slot)
{
    using RunState = TimerSlot::RunState;
    const TimerSlot& now = m_board.slot(slot);
    SeenSlot& seen = m_seenSlots[size_t(slot)];
    // Only what is announced counts: a typed time changes none of it.
    if (seen.inUse == now.inUse && seen.ticking == now.ticking && seen.title == now.title &&
        seen.runState == now.runState)
        return;
    const SeenSlot before = seen;
    seen = {now.inUse, now.ticking, now.title, now.runState};
    if (!isOpen())
        return;
    if (!before.inUse && now.inUse)
        emit announcement(tr("%1 added").arg(spokenTimer(slot, now.title)));
    else if (before.inUse && !now.inUse)
        emit announcement(tr("%1 deleted").arg(spokenTimer(slot, before.title)));
    else if (!before.ticking && now.ticking)
        emit announcement(tr("%1 started").arg(spokenTimer(slot, now.title)));
    // A reset running timer stops ticking but still runs: it is heard as reset, not stopped.
    else if ((before.ticking && !now.ticking && now.runState != RunState::Running) ||
             (before.runState == RunState::Running && now.runState == RunState::Stopped))
        //: A timer stopped, for a screen reader: "Report stopped at 1 hour 5 minutes".
        emit announcement(
            tr("%1 stopped at %2")
                .arg(spokenTimer(slot, now.title), spokenTime(m_board.countedSeconds(slot))));
}

void WorkingDay::setIdleMinutes(int minutes)
{
    minutes = qBound(0, minutes, SettingsStore::MaxIdleMinutes);
    if (m_idleMinutes == minutes)
        return;
    m_idleMinutes = minutes;
    m_away.setMinutes(minutes);
    if (isOpen())
        m_idleWatch.watch(minutes);
    emit optionsChanged();
}

bool WorkingDay::answerAway(AwayTracker::Answer answer)
{
    if (!isOpen() || !m_away.hasQuestion())
        return false;
    m_away.answer(answer);
    return true;
}
