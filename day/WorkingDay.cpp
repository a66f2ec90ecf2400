#include "WorkingDay.h"

#include "DayQuestions.h"
#include "storage/ProgramNames.h"

#include <QScopeGuard>
#include <QtGlobal>

WorkingDay::WorkingDay(const QString& dataDir, SettingsStore& settings, QObject* parent)
    : QObject(parent), m_dataDir(dataDir), m_timersFile(dataDir), m_notes(dataDir),
      m_settings(settings), m_history(dataDir)
{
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
    const auto announceFromNowOn = qScopeGuard([this] { m_announcing = true; });
    if (!m_timersFile.load(m_board))
        return;
    const SettingsStore::Options options = m_settings.load();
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
    m_optionsSaved = m_settings.save(m_autoReset, m_askToResetNote);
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
    m_board.resetTimer(slot);
    if (m_autoReset)
        m_notes.eraseNote(slot);
    else if (m_askToResetNote && m_questions && m_questions->resetNoteToo(slot))
        m_notes.eraseNote(slot);
}

bool WorkingDay::close(Asker asker)
{
    if (m_ended)
        return true;
    if (!saveFiles() && !(person(asker) && person(asker)->closeDespiteFailedSave(saveFailure())))
        return false;
    tellSettingsFailure(asker);
    end();
    return true;
}

QString WorkingDay::closeWithoutAsking()
{
    if (m_ended)
        return {};
    const QString failure = saveFiles() ? QString() : saveFailure();
    end();
    return failure;
}

// Every step runs whatever the others did.
void WorkingDay::end()
{
    if (m_ended)
        return;
    m_ended = true;
    // An edit of a time still open counts as left.
    for (int i = 0; i < TimerBoard::SlotCount; ++i)
        m_board.finishTimeEdit(i);
    m_board.endRuns();
    saveOptions();
    emit ending();
    // Said after the windows have gone: maybe nobody is there to answer.
    tellSettingsFailure(Asker::Nobody);
    emit ended();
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

void WorkingDay::announceSlotChange(int slot)
{
    const TimerSlot& now = m_board.slot(slot);
    SeenSlot& seen = m_seenSlots[size_t(slot)];
    const SeenSlot before = seen;
    seen = {now.inUse, now.ticking, now.title};
    if (!m_announcing)
        return;
    if (!before.inUse && now.inUse)
        emit announcement(tr("%1 added").arg(spokenTimer(slot, now.title)));
    else if (before.inUse && !now.inUse)
        emit announcement(tr("%1 deleted").arg(spokenTimer(slot, before.title)));
    else if (!before.ticking && now.ticking)
        emit announcement(tr("%1 started").arg(spokenTimer(slot, now.title)));
    else if (before.ticking && !now.ticking)
        emit announcement(tr("%1 stopped").arg(spokenTimer(slot, now.title)));
}
