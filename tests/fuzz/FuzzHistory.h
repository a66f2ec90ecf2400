// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

// The history as the fuzz targets read it.

#include "FuzzFiles.h"
#include "history/HistoryFile.h"

namespace FuzzHistory {

// Every record of the file, of any date, in its order; a file there that cannot be read
// ends the run.
inline QList<HistoryRecord> readAll(const HistoryFile& file)
{
    QList<HistoryRecord> records;
    QString error;
    FuzzFiles::check(file.read(
                         QDate(1, 1, 1), QDate(9999, 12, 31),
                         [&records](const HistoryRecord& r) { records << r; }, &error),
                     "a regular file could not be read");
    return records;
}

} // namespace FuzzHistory
