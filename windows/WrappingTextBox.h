// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include <QPlainTextEdit>

// A multi-line text box that wraps at word boundaries, and anywhere while its text holds a
// word too long for that: laying out a wrapped word takes time that grows with the square
// of its length (a megabyte without a space took minutes and froze the window), while
// wrapping anywhere takes time in proportion to the text. A word that long is broken
// anywhere in either mode, so the box looks the same.
class WrappingTextBox : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit WrappingTextBox(QWidget* parent);

    // Replaces the text, wrapping it anywhere before it is laid out when it must be.
    void showText(const QString& text);

    // The longest word that is still wrapped at word boundaries.
    static constexpr qsizetype LongestWrappedWord = 1000;

protected:
    void insertFromMimeData(const QMimeData* source) override;

private:
    // Before a change: the text that will be there. After one: the text that is. Wrapping
    // at words only ever starts after a change, so the old text is never laid out that way.
    void wrapAnywhereFor(const QString& text);
    void chooseWrapAfterChange();
    void setWrap(QTextOption::WrapMode mode);
};
