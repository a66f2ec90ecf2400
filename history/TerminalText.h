// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include <QString>
#include <QStringView>

// Where text goes in a terminal's columns (the text made safe first: PrintableText).
namespace TerminalText {

// The columns the text takes in a terminal: wide East Asian characters take two,
// combining marks none.
int width(QStringView text);

// text followed by spaces up to columns, or before them when alignRight.
QString padded(const QString& text, int columns, bool alignRight = false);

} // namespace TerminalText
