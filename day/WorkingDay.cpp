#include "WorkingDay.h"

#include "DayQuestions.h"
#include "board/LocaleTexts.h"
#include "storage/ProgramNames.h"
#include "storage/RecoveryState.h"

#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QtGlobal>

#include <cstdio>

namespace {

// Counts a question while it is open: its event loop may run a command that ends the day.
class OpenQuestion
{
public:
    explicit OpenQuestion(int& open) : m_open(open) { ++m_open; }
    ~OpenQuestion() { --m_open; }
    OpenQuestion(const OpenQuestion&) = delete;
    OpenQuestion& operator=(const OpenQuestion&) = delete;

private:
    int& m_open;
};

// Standard error speaks English, as the command line does.
void warn(const QString& text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

} // namespace

WorkingDay::WorkingDay(const QString& dataDir, SettingsStore& settings, QObject* parent)
    : QObject(parent), m_dataDir(dataDir), m_timersFile(dataDir), m_notes(dataDir),
      m_settings(settings), m_history(dataDir), m_recovery(dataDir, [this] {
          const bool typed = m_typedNoteSlot >= 0 && m_typedNote;
          return RecoveryState::fromBoard(m_board, typed ? m_typedNoteSlot : -1,
                                          typed ? m_typedNote() : QString());
      })
{
    connect(&m_board, &TimerBoard::slotChanged, this, &WorkingDay::boardChanged);
    connect(&m_board, &TimerBoard::countChanged, this, &WorkingDay::boardChanged);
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

void WorkingDay::appendToHistory(const HistoryRecord& record)
{
    QString failure;
    if (m_history.append({record}, &failure)) {
        m_historyFailure.clear();
        return;
    }
    // Said each time: every line that is not written is time the reports will miss.
    m_historyFailure =
        QStringLiteral("A line of the history could not be written: %1").arg(failure);
    qWarning("%s: %s", qPrintable(ProgramNames::programName()), qPrintable(m_historyFailure));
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
    m_startingUp = true;
    offerRecovery();
    m_startingUp = false;
    // A restored board is saved at once; the file it replaces is kept as a backup.
    if (m_timersUnsaved)
        save(Asker::Person);
    if (m_endRequested)
        closeWithoutAsking();
    else if (m_saveRequested && m_timersUnsaved)
        save();
}

void WorkingDay::offerRecovery()
{
    const auto announceFromNowOn = qScopeGuard([this] { m_announcing = true; });
    QString reason;
    const std::optional<RecoveryState> recovered = RecoveryState::load(m_dataDir, &reason);
    bool restore = false;
    if (recovered && m_questions && !m_endRequested) {
        const OpenQuestion open(m_questionsOpen);
        restore = m_questions->restoreRecovered(recovered->when) && !m_endRequested;
    }
    if (restore) {
        recovered->applyTo(m_board);
        if (recovered->noteSlot >= 0 && !m_notes.write(recovered->noteSlot, recovered->noteText))
            warn(QStringLiteral("Tallywick could not restore the note of row %1: %2")
                     .arg(recovered->noteSlot + 1)
                     .arg(m_notes.errorString()));
        m_timersFile.keepBackupAtNextSave();
        m_timersUnsaved = true;
    } else if (m_recovery.file().exists()) {
        // Nothing is thrown away unasked: a later run's recovery file must not replace it.
        const QString kept = m_recovery.file().keepAside();
        if (!recovered)
            warn(QStringLiteral(
                     "Tallywick found a recovery file it cannot read (%1); kept it as %2.")
                     .arg(reason, kept));
        else if (kept.isEmpty())
            warn(QStringLiteral("Tallywick could not keep the recovery file aside: %1")
                     .arg(m_recovery.file().errorString()));
    }
    if (!restore && !m_timersFile.load(m_board))
        return;
    const SettingsStore::Options options = m_settings.load();
    setIdleMinutes(options.idleMinutes);
    if (!options.autoReset)
        return;
    setAutoReset(*options.autoReset);
    if (options.askFirst)
        setAskToResetNote(*options.askFirst);
}

DayQuestions* WorkingDay::person(Asker asker) const
{
    return asker == Asker::Person ? m_questions : nullptr;
}

bool WorkingDay::saveFiles()
{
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
    const bool saved = saveAndTell(asker);
    emit announcement(savedText(saved));
    return saved;
}

bool WorkingDay::saveAndTell(Asker asker)
{
    // Until the start-up has loaded the board, a save would write an empty one: it waits for
    // the start-up's question, which is answered for nobody.
    if (m_startingUp) {
        deferredForQuestion();
        m_saveRequested = true;
        return true;
    }
    const bool saved = saveFiles();
    if (!saved && person(asker))
        person(asker)->tell(saveFailure());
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
void WorkingDay::tellSettingsFailure(Asker asker)
{
    if (m_settingsFailure.isEmpty() || m_settingsFailureTold)
        return;
    if (person(asker)) {
        m_settingsFailureTold = true;
        person(asker)->tell(m_settingsFailure);
    } else if (m_ended) {
        m_settingsFailureTold = true;
        qWarning(
            "%s: %s", qPrintable(ProgramNames::programName()),
            qPrintable(
                QString(m_settingsFailure).replace(QStringLiteral("\n\n"), QStringLiteral(" "))));
    }
}

bool WorkingDay::hide(Asker asker)
{
    const bool saved = saveAndTell(asker);
    // One announcement for both, while the window is still there to say it.
    //: What Hide did, for a screen reader: "Timers saved, hidden to the tray".
    emit announcement(tr("%1, hidden to the tray").arg(savedText(saved)));
    emit hideRequested();
    return saved;
}

void WorkingDay::show()
{
    emit showRequested();
}

void WorkingDay::resetTimer(int slot)
{
    {
        // A reset running timer still counts as running: it is heard as reset, not stopped.
        const QScopedValueRollback<bool> quiet(m_announcing, false);
        m_board.resetTimer(slot);
    }
    if (m_announcing)
        emit announcement(tr("%1 reset").arg(spokenTimer(slot, m_board.slot(slot).title)));
    if (m_autoReset)
        m_notes.eraseNote(slot);
    else if (m_askToResetNote && m_questions) {
        bool resetNote = false;
        {
            const OpenQuestion open(m_questionsOpen);
            resetNote = m_questions->resetNoteToo(slot);
        }
        // Answered after the day ended, the note may belong to the next board already.
        if (resetNote && !m_ended)
            m_notes.eraseNote(slot);
    }
}

bool WorkingDay::close(Asker asker)
{
    if (m_ended || deferredForQuestion())
        return true;
    if (!saveFiles()) {
        bool closeAnyway = false;
        if (person(asker)) {
            const OpenQuestion open(m_questionsOpen);
            closeAnyway = person(asker)->closeDespiteFailedSave(saveFailure());
        }
        if (m_ended)
            return true;
        // Closed anyway: the recovery file keeps what the timers file could not take.
        if (!closeAnyway)
            return false;
    }
    tellSettingsFailure(asker);
    end();
    return true;
}

QString WorkingDay::closeWithoutAsking()
{
    if (m_ended || deferredForQuestion())
        return {};
    const QString failure = saveFiles() ? QString() : saveFailure();
    end();
    return failure;
}

// Every step runs whatever the others did.
void WorkingDay::end()
{
    if (m_ended || deferredForQuestion())
        return;
    m_ended = true;
    // An edit of a time still open counts as left.
    for (int i = 0; i < TimerBoard::SlotCount; ++i)
        m_board.finishTimeEdit(i);
    m_board.endRuns();
    const bool noteKept = writeTypedNote();
    saveOptions();
    emit ending();
    // Said after the windows have gone: maybe nobody is there to answer.
    tellSettingsFailure(Asker::Nobody);
    // What could not be saved stays in the recovery file for the next start.
    if ((m_timersUnsaved && !m_unsavedDropped) || !noteKept)
        m_recovery.finish();
    else
        m_recovery.markSaved();
    emit ended();
}

bool WorkingDay::closeFromCloseBox()
{
    if (m_ended)
        return true;
    if (!m_timersUnsaved || !m_questions) {
        if (m_timersUnsaved)
            return close(Asker::Nobody);
        end();
        return true;
    }
    DayQuestions::CloseAnswer answer = DayQuestions::CloseAnswer::Cancel;
    {
        const OpenQuestion open(m_questionsOpen);
        answer = m_questions->saveBeforeClosing();
    }
    if (m_ended)
        return true;
    switch (answer) {
    case DayQuestions::CloseAnswer::Save:
        return close(Asker::Person);
    case DayQuestions::CloseAnswer::DontSave:
        m_unsavedDropped = true;
        end();
        return true;
    case DayQuestions::CloseAnswer::Cancel:
        break;
    }
    return false;
}

void WorkingDay::setTypedNote(int slot, std::function<QString()> text)
{
    m_typedNoteSlot = text ? slot : -1;
    m_typedNote = m_typedNoteSlot >= 0 ? std::move(text) : nullptr;
    if (!m_ended && !m_startingUp)
        updateRecovery();
}

void WorkingDay::boardChanged()
{
    if (m_ended || m_startingUp)
        return;
    m_timersUnsaved = true;
    m_recovery.markChanged();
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

bool WorkingDay::deferredForQuestion()
{
    if (m_questionsOpen > 0 && m_questions)
        m_questions->withdrawQuestions();
    if (!m_startingUp)
        return false;
    m_endRequested = true;
    return true;
}

int WorkingDay::addTimer(const QString& title)
{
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
    // Most changes are ticks, which change none of what is announced.
    if (seen.inUse == now.inUse && seen.ticking == now.ticking && seen.title == now.title &&
        seen.runState == now.runState)
        return;
    const SeenSlot before = seen;
    seen = {now.inUse, now.ticking, now.title, now.runState};
    if (!m_announcing)
        return;
    if (!before.inUse && now.inUse)
        emit announcement(tr("%1 added").arg(spokenTimer(slot, now.title)));
    else if (before.inUse && !now.inUse)
        emit announcement(tr("%1 deleted").arg(spokenTimer(slot, before.title)));
    else if (!before.ticking && now.ticking)
        emit announcement(tr("%1 started").arg(spokenTimer(slot, now.title)));
    else if ((before.ticking && !now.ticking) ||
             (before.runState == RunState::Running && now.runState == RunState::Stopped))
        //: A timer stopped, for a screen reader: "Report stopped at 1 hour 5 minutes".
        emit announcement(
            tr("%1 stopped at %2")
                .arg(spokenTimer(slot, now.title), spokenTime(TimerBoard::totalSeconds(now))));
}

void WorkingDay::setIdleMinutes(int minutes)
{
    minutes = qBound(0, minutes, SettingsStore::MaxIdleMinutes);
    if (m_idleMinutes == minutes)
        return;
    m_idleMinutes = minutes;
    m_away.setMinutes(minutes);
    emit optionsChanged();
}

bool WorkingDay::answerAway(AwayTracker::Answer answer)
{
    if (!m_away.hasQuestion())
        return false;
    m_away.answer(answer);
    return true;
}
