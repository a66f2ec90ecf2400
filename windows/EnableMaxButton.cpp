// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "EnableMaxButton.h"

#include <QWidget>

void enableMaxButton(QWidget* window, bool enable)
{
    Qt::WindowFlags flags = window->windowFlags();
    // Until CustomizeWindowHint is set the frame shows its default buttons; spell them out
    // so only the maximize box changes.
    if (!flags.testFlag(Qt::CustomizeWindowHint)) {
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint;
    }
    flags.setFlag(Qt::WindowMaximizeButtonHint, enable);
    if (flags == window->windowFlags())
        return;
    const bool visible = window->isVisible();
    window->setWindowFlags(flags);
    if (visible)
        window->show();
}
