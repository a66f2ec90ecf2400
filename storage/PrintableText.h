// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include <QString>

// Text on its way out of the program, to a terminal or to another program.
namespace PrintableText {

// The text with every lone surrogate replaced by U+FFFD, so that its UTF-8 is valid.
QString wellFormed(const QString& text);

// The text made safe to show in a terminal: control characters, line and paragraph
// separators and the bidirectional overrides become visible escapes (\t, \x1B, \u202E), so
// a title cannot move the cursor, clear the screen or reorder what follows it. Lone
// surrogates become U+FFFD.
QString forTerminal(const QString& text);

// A CSV field as RFC 4180 writes it: in quotes, its quotes doubled, when it holds a comma,
// a quote or a line break; else as it is.
QString csvField(const QString& field);

} // namespace PrintableText
