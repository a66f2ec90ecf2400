// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include "app/control/ControlRequest.h"

#include <QString>

class NoteStore;
class TimerBoard;

// The board as --list prints it: the slots in use, in slot order, with their notes. Text
// is for a person and shows what the window shows; CSV and JSON are for programs, with the
// same field names in the CSV header and as JSON keys.
namespace BoardListing {

QString list(const TimerBoard& board, const NoteStore& notes, ControlRequest::Format format);

// The time a slot shows as h:mm:ss, padded in the digits its fields are written in.
QString timeText(const QString& hours, const QString& minutes, const QString& seconds);

} // namespace BoardListing
