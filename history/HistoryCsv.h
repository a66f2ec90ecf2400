// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include "HistoryRecord.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// The history's lines: CSV as RFC 4180 writes it, UTF-8, one record a line ended by LF.
// The slot comes last, so that a line cut short anywhere is never a valid record.
namespace HistoryCsv {

// The first line of the file.
QByteArray header();

// The record as one line, its LF included. A field is quoted only when it must be.
QByteArray line(const HistoryRecord& record);

// The record in the bytes of one line (its end already removed, a CR before it too);
// nothing when they are not one well-formed record.
std::optional<HistoryRecord> record(QByteArrayView line);

// The end of the record that begins at begin: its line end, the first LF outside quotes (a
// quoted title may hold line breaks), or end when there is none.
const char* recordEnd(const char* begin, const char* end);

// The ISO 8601 forms the history uses: 2026-12-25T09:30:00+01:00.
QByteArray dateTimeText(const QDateTime& moment);
std::optional<QDateTime> dateTimeFrom(QByteArrayView text);

} // namespace HistoryCsv
