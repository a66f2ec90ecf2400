// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "TerminalText.h"

namespace {

// Measures text in terminal columns and pads it to a given width. width() walks the text by code
// points, leaves out those that take no column and asks isWide() whether each other one takes two;
// padded() fills the rest with spaces. Nothing is stored between calls.
bool isWide(char32_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
           (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
           (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD);
}

// Walks text by code points; a lone surrogate is a code point of its own.
template <typename Visit> void forEachCodePoint(QStringView text, Visit visit)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Characters above U+FFFF are two QChars in UTF-16. They are joined here, so that isWide()
        // can match its ranges from 0x1F300 up and the pair is not counted twice.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            visit(QChar::surrogateToUcs4(c, text[i + 1]));
            ++i;
        } else {
            visit(char32_t(c.unicode()));
        }
    }
}

} // namespace

namespace TerminalText {

int width(QStringView text)
{
    int columns = 0;
    forEachCodePoint(text, [&columns](char32_t c) {
        // An "e" followed by the combining accent U+0301 is two code points but one column.
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing ||
            category == QChar::Other_Format)
            return;
        columns += isWide(c) ? 2 : 1;
    });
    return columns;
}

QString padded(const QString& text, int columns, bool alignRight)
{
    // Text already wider than columns gets no fill and is not cut. Two wide characters padded to 6
    // take 4 columns and get 2 spaces.
    const QString fill(qMax(0, columns - width(text)), u' ');
    return alignRight ? fill + text : text + fill;
}

} // namespace TerminalText
