// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

// The program's name, in plain C++ with no Qt: the front end, which loads no Qt, reads it
// here as storage (ProgramNames.h) and the control channel (ProgramRules.h) do.
#include <string>

namespace ProgramName {

constexpr const char Name[] = "Tallywick";

// A file of the program's own in the data directory, hidden, as ".Tallywick.lock" is.
inline std::string hiddenFile(const char* ending)
{
    return '.' + std::string(Name) + ending;
}

} // namespace ProgramName
