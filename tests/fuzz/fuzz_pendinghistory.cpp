// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

// Any bytes as the file of lines kept for the history: reading must neither crash nor take
// what is not whole records, and what it takes is kept and read back the same.

#include "FuzzFiles.h"
#include "history/PendingHistory.h"

using FuzzFiles::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString directory = FuzzFiles::directory(QStringLiteral("pendinghistory"));
    FuzzFiles::clear(directory);
    const PendingHistory file(directory);
    FuzzFiles::write(file.path(), FuzzFiles::bytes(data, size));

    QString error;
    const std::optional<QList<HistoryRecord>> read = file.read(&error);
    if (!read) {
        check(!error.isEmpty(), "a refusal without a reason");
        return 0;
    }
    check(file.keep(*read, &error), "keeping what was read failed");
    const std::optional<QList<HistoryRecord>> again = file.read(&error);
    check(again.has_value() && *again == *read, "what was kept read back otherwise");
    return 0;
}
