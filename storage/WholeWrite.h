// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include <QByteArrayView>

#include <optional>

// Writes all of bytes to fd: at offset (pwrite) when one is given, else where the descriptor
// stands (its end, for O_APPEND). A write cut short goes on from where it stopped, and one
// interrupted by a signal is made again. Returns false with errno set when the system
// refused; a write that takes nothing is a full disk (ENOSPC).
bool writeWhole(int fd, QByteArrayView bytes, std::optional<qint64> offset = std::nullopt);
