#pragma once

#include <QString>
#include <QStringView>

// Text for a terminal from what a user typed. A title may hold anything, an escape
// sequence that clears the screen or a right-to-left override included.
namespace TerminalText {

// Control and bidirectional formatting characters, and lone surrogates, written as
// visible escapes (\n, \e, \u{202E}); a backslash as two, so that the result is
// unambiguous.
QString escaped(QStringView text);

// The columns the text takes in a terminal: wide East Asian characters take two,
// combining marks none.
int width(QStringView text);

// text followed by spaces up to columns, or before them when alignRight.
QString padded(const QString& text, int columns, bool alignRight = false);

} // namespace TerminalText
