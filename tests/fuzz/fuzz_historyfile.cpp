// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

// Any bytes as the history file: reading must neither crash nor misbehave, a second read
// (through the index the first one made) gives the same records, every record read comes
// back the same from a file of its own, and a record appended after the bytes, however
// they end, is read back after them with nothing before it lost or changed.

#include "FuzzFiles.h"
#include "FuzzHistory.h"
#include "history/HistoryCsv.h"
#include "history/HistoryFile.h"

#include <QDir>

using FuzzFiles::check;
using FuzzHistory::readAll;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString directory = FuzzFiles::directory(QStringLiteral("history"));
    FuzzFiles::clear(directory);
    const QByteArray input = FuzzFiles::bytes(data, size);
    const HistoryFile file(directory);
    FuzzFiles::write(file.path(), input);

    const QList<HistoryRecord> first = readAll(file);
    check(readAll(file) == first, "a second read, through the index, read other records");

    // What was read is written again exactly.
    const QString copyDirectory = QDir(directory).filePath(QStringLiteral("copy"));
    QDir().mkpath(copyDirectory);
    FuzzFiles::clear(copyDirectory);
    const HistoryFile copy(copyDirectory);
    QString error;
    check(copy.append(first, &error), "appending to a new file failed");
    check(readAll(copy) == first, "records written again read back otherwise");

    // A record appended after whatever the bytes end with.
    const QDateTime start(QDate(2026, 12, 21), QTime(9, 0, 0), Qt::OffsetFromUTC, 3600);
    const HistoryRecord next =
        HistoryRecord::run(7, QStringLiteral("Appended \"last\""), start, start.addSecs(60), 60);
    check(file.append({next}, &error), "appending to the file failed");
    QList<HistoryRecord> expected = first;
    expected << next;
    const QList<HistoryRecord> after = readAll(file);
    if (after != expected)
        FuzzFiles::fail(
            "an append changed what is read",
            QStringLiteral("%1 records before, %2 after").arg(first.size()).arg(after.size()));
    check(FuzzFiles::read(file.path()).startsWith(input), "the bytes before the append changed");
    return 0;
}
