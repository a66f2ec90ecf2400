/*
 * Picks the timer or timers a start or stop request means and presses their run button through
 * TimerBoard::toggleRun(). A slot in the request takes precedence over its title; a negative slot
 * means the title decides. Because toggling works both ways, the ticking state is checked before
 * each press. Every outcome is returned as a sentence that names the title and the slots.
 */
#include "CommandRules.h"

#include "storage/PrintableText.h"

#include "board/TimerBoard.h"

#include <QList>
#include <QStringList>

namespace {

using Result = CommandRules::Result;

// The title as a shell would take it back: in single quotes, a quote in it as '\''.
QString quoted(const QString& title)
{
    // For example, don't becomes 'don'\''t': the quote closes, an escaped one follows, and a new
    // quote opens.
    QString text = PrintableText::forTerminal(title);
    text.replace(u'\'', QLatin1String("'\\''"));
    return u'\'' + text + u'\'';
}

QList<int> slotsTitled(const TimerBoard& board, const QString& title)
{
    // Slots come out in ascending order, and the comparison is exact, including case and spaces.
    QList<int> found;
    for (int i = 0; i < TimerBoard::SlotCount; ++i) {
        if (board.slot(i).inUse && board.slot(i).title == title)
            found << i;
    }
    return found;
}

// "slot 2", "slots 0 and 3", "slots 0, 3 and 5".
QString slotWords(const QList<int>& numbersOfSlots)
{
    // The list must hold at least one slot, since takeLast() needs an element. Numbers are the
    // board's own indexes, counted from 0.
    QStringList numbers;
    for (int slot : numbersOfSlots)
        numbers << QString::number(slot);
    if (numbers.size() == 1)
        return QStringLiteral("slot ") + numbers.constFirst();
    const QString last = numbers.takeLast();
    return QStringLiteral("slots ") + numbers.join(QLatin1String(", ")) + QLatin1String(" and ") +
           last;
}

Result failure(const QString& text)
{
    return {false, text};
}

std::optional<Result> unusedSlot(const TimerBoard& board, int slot)
{
    // The range is tested first, so board.slot() is not called with an index outside the board.
    if (slot < 0 || slot >= TimerBoard::SlotCount || !board.slot(slot).inUse)
        return failure(QStringLiteral("Slot %1 holds no timer.").arg(slot));
    return std::nullopt;
}

// As the run button: a timer reset while it ran keeps its Stop Timer button, so the first
// press stops it and the second starts it.
void pressUntilCounting(TimerBoard& board, int slot)
{
    // A slot that starts counting on the first press is not pressed again, as that would stop it.
    for (int press = 0; press < 2 && !board.slot(slot).ticking; ++press)
        board.toggleRun(slot);
}

Result startSlot(TimerBoard& board, int slot)
{
    const QString title = quoted(board.slot(slot).title);
    // Counting already is a success, and the timer is left untouched.
    if (board.slot(slot).ticking)
        return {true, QStringLiteral("%1 in %2 counts already.").arg(title, slotWords({slot}))};
    pressUntilCounting(board, slot);
    return {true, QStringLiteral("Started %1 in %2.").arg(title, slotWords({slot}))};
}

} // namespace

namespace CommandRules {

Result start(TimerBoard& board, const ControlRequest& request)
{
    if (request.slot >= 0) {
        if (const std::optional<Result> unused = unusedSlot(board, request.slot))
            return *unused;
        return startSlot(board, request.slot);
    }
    // Checked only on the way by title; a request by slot needs none.
    if (request.title.trimmed().isEmpty())
        return failure(QStringLiteral("A timer needs a title that is not blank."));
    const QList<int> titled = slotsTitled(board, request.title);
    // A counting timer is preferred over an earlier idle one. With the same title in slots 1 and 4
    // and slot 4 counting, the answer is about slot 4; without this loop slot 1 would start as
    // well.
    for (int slot : titled) {
        if (board.slot(slot).ticking)
            return startSlot(board, slot);
    }
    if (!titled.isEmpty())
        return startSlot(board, titled.constFirst());
    const int added = board.addTimer(request.title);
    if (added < 0)
        return failure(QStringLiteral("The board is full: no timer titled %1 can be added.")
                           .arg(quoted(request.title)));
    // addTimer() returned the new slot's index, which is used to start it.
    pressUntilCounting(board, added);
    return {true, QStringLiteral("Added %1 in %2 and started it.")
                      .arg(quoted(request.title), slotWords({added}))};
}

Result stop(TimerBoard& board, const ControlRequest& request)
{
    QList<int> candidates;
    if (request.slot >= 0) {
        if (const std::optional<Result> unused = unusedSlot(board, request.slot))
            return *unused;
        candidates << request.slot;
    } else {
        candidates = slotsTitled(board, request.title);
        if (candidates.isEmpty())
            return failure(QStringLiteral("No timer is titled %1.").arg(quoted(request.title)));
    }
    QList<int> stopped;
    // Several timers may stop here, while start() acts on one.
    for (int slot : std::as_const(candidates)) {
        if (board.slot(slot).ticking) {
            board.toggleRun(slot);
            stopped << slot;
        }
    }
    // The first title speaks for all: candidates is not empty, and it holds either one slot or
    // slots sharing a title.
    const QString title = quoted(board.slot(candidates.constFirst()).title);
    if (stopped.isEmpty())
        return {true, QStringLiteral("%1 in %2 does not count: nothing to stop.")
                          .arg(title, slotWords(candidates))};
    return {true, QStringLiteral("Stopped %1 in %2.").arg(title, slotWords(stopped))};
}

void stopAll(TimerBoard& board)
{
    for (int i = 0; i < TimerBoard::SlotCount; ++i) {
        // Without the ticking check, toggling would start the timers that stand still.
        if (board.slot(i).inUse && board.slot(i).ticking)
            board.toggleRun(i);
    }
}

} // namespace CommandRules
