// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "FocusRing.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QRegion>

namespace {

// Half of this lies outside the control and half inside. paintEvent draws the ring as two lines
// one pixel wide, so the two must change together.
constexpr int Width = 2;

} // namespace

FocusRing::FocusRing(QWidget* window) : QWidget(window)
{
    setObjectName(QStringLiteral("focusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { follow(now); });
}

void FocusRing::follow(QWidget* focused)
{
    if (m_target)
        m_target->removeEventFilter(this);
    // Focus that is nowhere, on the window itself or in another window leaves no target, and
    // place() then hides the ring.
    m_target = focused && focused != window() && focused->window() == window() ? focused : nullptr;
    if (m_target)
        m_target->installEventFilter(this);
    place();
}

// The ring lies one pixel outside the control and one inside its edge; at the window's edge
// both inside.
void FocusRing::place()
{
    if (!m_target || !m_target->isVisible()) {
        hide();
        return;
    }
    const QRect control(m_target->mapTo(window(), QPoint()), m_target->size());
    // A control at x 10, 100 wide, gives a ring from x 9, 102 wide; the clipping below drops what
    // would fall outside the window.
    const QRect outer = control.adjusted(-Width / 2, -Width / 2, Width / 2, Width / 2);
    setGeometry(outer.intersected(window()->rect()));
    const QRect inside = rect().adjusted(Width, Width, -Width, -Width);
    // Only the frame stays in the widget's shape, so the control shows through the middle.
    setMask(QRegion(rect()).subtracted(QRegion(inside)));
    raise();
    show();
    update();
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_target && (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
                                event->type() == QEvent::Hide || event->type() == QEvent::Show))
        place();
    return QWidget::eventFilter(watched, event);
}

void FocusRing::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::WindowText));
    // This covers all but the outermost pixel; the mask leaves one pixel of it visible.
    painter.fillRect(rect().adjusted(1, 1, -1, -1), palette().color(QPalette::Window));
}
