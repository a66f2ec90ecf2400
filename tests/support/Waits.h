// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

// How long a test waits for an outcome it expects (a window that appears, a process that
// ends, a file that is written) before it fails. A wait ends as soon as its outcome is
// there, so the cap costs a passing test nothing; it is long because a loaded two-core
// machine takes many times what a quiet one does.
namespace Waits {
constexpr int OutcomeMs = 60000;
}
