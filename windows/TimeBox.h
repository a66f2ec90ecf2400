// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include <QLineEdit>

// A row's box for a time or a count, which a tick changes every second. While the user is
// not in it, it paints its text itself from a laid-out copy shared by every box (the seconds
// boxes show the same sixty texts all day), which costs a fraction of QLineEdit's paint;
// with the focus or a selection it is a plain QLineEdit. It is opaque: it always fills its
// background with its background role, as a line edit that fills its background does.
class TimeBox : public QLineEdit
{
    Q_OBJECT

public:
    explicit TimeBox(QWidget* parent);

signals:
    // The focus went elsewhere (another control, another window).
    void focusLeft();

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};
