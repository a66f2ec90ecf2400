// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include <QPointer>
#include <QWidget>

// A ring around the control that has the focus in its window: a line of the window's text
// colour just outside the control and one of the window's colour just inside its edge. One of
// two such lines stands out at least 4.5:1 from whatever colour it is drawn on, in any palette;
// the style's own focus marks are a line of about 2:1 on buttons and none on the frameless
// boxes of a row. The ring is a shaped widget over the control, so nothing else is painted
// again for it.
class FocusRing : public QWidget
{
    Q_OBJECT

public:
    explicit FocusRing(QWidget* window);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow(QWidget* focused);
    void place();

    QPointer<QWidget> m_target;
};
