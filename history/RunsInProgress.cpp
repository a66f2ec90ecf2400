#include "RunsInProgress.h"

#include "HistoryCsv.h"
#include "board/TimerBoard.h"

namespace RunsInProgress {

QByteArray lines(const TimerBoard& board)
{
    QByteArray text;
    for (int i = 0; i < TimerBoard::SlotCount; ++i) {
        const std::optional<TimerBoard::Run> run = board.runInProgress(i);
        if (run)
            text += HistoryCsv::line(
                HistoryRecord::run(i, run->title, run->started, run->stopped, run->seconds));
    }
    return text;
}

QList<HistoryRecord> records(const QByteArray& lines)
{
    QList<HistoryRecord> list;
    const char* const end = lines.constData() + lines.size();
    for (const char* p = lines.constData(); p < end;) {
        const char* stop = HistoryCsv::recordEnd(p, end);
        if (const std::optional<HistoryRecord> record =
                HistoryCsv::record(QByteArrayView(p, stop - p)))
            list << *record;
        p = stop + 1;
    }
    return list;
}

} // namespace RunsInProgress
