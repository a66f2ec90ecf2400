// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include "Layout.h"

#include <QAccessible>
#include <QMessageBox>
#include <QString>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;

// Controls are named for what they are ("addTimerButton", "startStopButton_3" for row 3) so
// tests and screen readers find them; a button's caption is also its accessible name.
namespace Controls {

// A control of type T placed as the layout says, under the layout's name (a row passes
// its own name, "<name>_<slot>").
template <class T> T* create(QWidget* parent, const Layout::Control& control, const QString& name)
{
    auto* widget = new T(parent);
    widget->setObjectName(name);
    widget->setGeometry(control.place.pixels());
    return widget;
}

template <class T> T* create(QWidget* parent, const Layout::Control& control)
{
    return create<T>(parent, control, QLatin1String(control.name));
}

QPushButton* button(QWidget* parent, const Layout::Control& control, const QString& caption,
                    const QString& name);
QPushButton* button(QWidget* parent, const Layout::Control& control, const QString& caption);

// A label at the layout's corner, sized to its caption.
QLabel* label(QWidget* parent, const Layout::Control& control, const QString& caption);

// The layouts were designed around an 8-point font, 11 pixels at 96 dpi, of narrow
// proportions: Liberation Sans has them (a time of day fits its box), the usual DejaVu Sans
// is a fifth wider. Without it the desktop's sans serif stands in.
void useDesignFont(QWidget* window);

// Whether an assistive technology (a screen reader) is on now.
bool screenReaderOn();

// A timer's title as a screen reader says it: only its start, as one line.
QString spokenTitle(const QString& title);

// A plain QWidget window tells screen readers it is a client area (a "filler" over AT-SPI):
// this one reports the role given (Window, Dialog), named by its caption.
void setWindowRole(QWidget* window, QAccessible::Role role);

// Qt names a combo box that cannot be edited by its current text over AT-SPI, whatever its
// accessible name ("/ combo box"): this one is named by its accessible name, with the current
// text as its value. Call it before a screen reader has seen the box.
void nameComboBoxByItsName(QComboBox* box);

// A box with the program's name as its title, text (informativeText under it) and an OK
// button, modal to window only and deleted once answered. It is opened and the caller
// returns, so the ticks and the control channel go on while it waits: what follows the
// answer connects to its finished signal. As a child of window it goes with that window.
QMessageBox* openMessage(QWidget* window, QMessageBox::Icon icon, const QString& text,
                         const QString& informativeText = {});

} // namespace Controls
