// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "CommandRules.h"

#include "WorkingDay.h"
#include "storage/PrintableText.h"

#include <QList>
#include <QStringList>

namespace {

using Result = CommandRules::Result;

// The title as a shell would take it back: in single quotes, a quote in it as '\''.
QString quoted(const QString& title)
{
    QString text = PrintableText::forTerminal(title);
    text.replace(u'\'', QLatin1String("'\\''"));
    return u'\'' + text + u'\'';
}

// A title as the title box keeps it once shown (Qt's plain text): every line break (CR LF,
// CR, U+2028, U+2029) an LF and a no-break space a space. Titles are compared so, and a
// command finds its timer before the box has shown the title and after.
QString asTheTitleBoxKeepsIt(QString title)
{
    title.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (const QChar c :
         {QChar(u'\r'), QChar(QChar::LineSeparator), QChar(QChar::ParagraphSeparator)})
        title.replace(c, u'\n');
    return title.replace(QChar(QChar::Nbsp), u' ');
}

QList<int> slotsTitled(const TimerBoard& board, const QString& title)
{
    const QString wanted = asTheTitleBoxKeepsIt(title);
    QList<int> found;
    for (int i = 0; i < TimerBoard::SlotCount; ++i) {
        if (board.slot(i).inUse && asTheTitleBoxKeepsIt(board.slot(i).title) == wanted)
            found << i;
    }
    return found;
}

// "slot 2", "slots 0 and 3", "slots 0, 3 and 5".
QString slotWords(const QList<int>& numbersOfSlots)
{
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
    if (slot < 0 || slot >= TimerBoard::SlotCount || !board.slot(slot).inUse)
        return failure(QStringLiteral("Slot %1 holds no timer.").arg(slot));
    return std::nullopt;
}

Result startSlot(WorkingDay& day, int slot)
{
    const QString title = quoted(day.board().slot(slot).title);
    if (day.board().slot(slot).ticking)
        return {true, QStringLiteral("%1 in %2 counts already.").arg(title, slotWords({slot}))};
    day.startCounting(slot);
    return {true, QStringLiteral("Started %1 in %2.").arg(title, slotWords({slot}))};
}

} // namespace

namespace CommandRules {

Result start(WorkingDay& day, int slot, const QString& title)
{
    const TimerBoard& board = day.board();
    if (slot >= 0) {
        if (const std::optional<Result> unused = unusedSlot(board, slot))
            return *unused;
        return startSlot(day, slot);
    }
    if (title.trimmed().isEmpty())
        return failure(QStringLiteral("A timer needs a title that is not blank."));
    const QList<int> titled = slotsTitled(board, title);
    for (int found : titled) {
        if (board.slot(found).ticking)
            return startSlot(day, found);
    }
    if (!titled.isEmpty())
        return startSlot(day, titled.constFirst());
    const int added = day.addTimer(title);
    if (added < 0)
        return failure(QStringLiteral("The board is full: no timer titled %1 can be added.")
                           .arg(quoted(title)));
    day.startCounting(added);
    return {
        true,
        QStringLiteral("Added %1 in %2 and started it.").arg(quoted(title), slotWords({added}))};
}

Result stop(WorkingDay& day, int slot, const QString& title)
{
    const TimerBoard& board = day.board();
    QList<int> candidates;
    if (slot >= 0) {
        if (const std::optional<Result> unused = unusedSlot(board, slot))
            return *unused;
        candidates << slot;
    } else {
        candidates = slotsTitled(board, title);
        if (candidates.isEmpty())
            return failure(QStringLiteral("No timer is titled %1.").arg(quoted(title)));
    }
    QList<int> stopped;
    for (int candidate : std::as_const(candidates)) {
        if (board.slot(candidate).ticking) {
            day.stopCounting(candidate);
            stopped << candidate;
        }
    }
    // Not done, as every command that finds nothing to do says.
    if (stopped.isEmpty())
        return failure(
            QStringLiteral("%1 is not counting").arg(board.slot(candidates.constFirst()).title));
    return {true, QStringLiteral("Stopped %1 in %2.")
                      .arg(quoted(board.slot(candidates.constFirst()).title), slotWords(stopped))};
}

void stopAll(WorkingDay& day)
{
    for (int i = 0; i < TimerBoard::SlotCount; ++i)
        day.stopCounting(i);
}

} // namespace CommandRules
