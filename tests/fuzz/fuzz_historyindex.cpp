// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

// Any bytes as the blocks of the history's index, in an index that otherwise belongs to the
// history (its identity and fingerprint match): reading must neither crash nor trust a block
// that does not fit the file. The corpus holds block lines for the history made here.

#include "FuzzFiles.h"
#include "FuzzHistory.h"
#include "history/HistoryFile.h"
#include "storage/ProgramNames.h"

#include <QDir>

using FuzzFiles::check;
using FuzzHistory::readAll;

namespace {

struct History
{
    QString directory;
    QList<HistoryRecord> records;
    // The index's first two lines, as the program made them for this file.
    QByteArray indexHead;
};

// 2500 runs over three days, the same in every process: an index of two blocks.
const History& history()
{
    static const History made = [] {
        History h;
        h.directory = FuzzFiles::directory(QStringLiteral("historyindex"));
        FuzzFiles::clear(h.directory);
        const HistoryFile file(h.directory);
        QList<HistoryRecord> written;
        const QDateTime morning(QDate(2026, 12, 14), QTime(0, 0, 0), Qt::OffsetFromUTC, 3600);
        for (int r = 0; r < 2500; ++r) {
            const QDateTime start = morning.addSecs(r * 100);
            written << HistoryRecord::run(r % 10, QStringLiteral("T%1").arg(r % 7), start,
                                          start.addSecs(60), 60);
        }
        QString error;
        check(file.append(written, &error), "the history could not be written");
        h.records = readAll(file);
        check(h.records == written, "the history read back otherwise");
        const QList<QByteArray> lines =
            FuzzFiles::read(QDir(h.directory).filePath(ProgramNames::historyIndexFileName()))
                .split('\n');
        check(lines.size() > 2, "no index was made");
        h.indexHead = lines[0] + '\n' + lines[1] + '\n';
        return h;
    }();
    return made;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const History& h = history();
    const QString indexPath = QDir(h.directory).filePath(ProgramNames::historyIndexFileName());
    FuzzFiles::write(indexPath, h.indexHead + FuzzFiles::bytes(data, size));
    const HistoryFile file(h.directory);
    // An index may still leave out a block whose dates it gives wrongly: that cannot be
    // told without reading the block. But nothing is read that is not a record of the file,
    // nor out of its order, nor twice.
    const QList<HistoryRecord> read = readAll(file);
    qsizetype at = 0;
    for (const HistoryRecord& record : read) {
        while (at < h.records.size() && !(h.records[at] == record))
            ++at;
        check(at < h.records.size(), "a read through the index gave a record not in the file, "
                                     "or one out of order or twice");
        ++at;
    }
    return 0;
}
