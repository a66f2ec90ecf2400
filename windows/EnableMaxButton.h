// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

class QWidget;

// Shows or removes the maximize box of a top-level window's frame, keeping its other
// buttons. A visible window is shown again after the change.
void enableMaxButton(QWidget* window, bool enable);
