// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include <QString>

#include <cerrno>
#include <cstring>

// The system's words for an error number, as every failure message of the program says it.
inline QString systemErrorText(int error = errno)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
