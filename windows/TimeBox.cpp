// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "TimeBox.h"

#include "Controls.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStaticText>
#include <QTimer>

namespace {

// QLineEdit's own margins around its text, which it does not publish.
constexpr int HorizontalMargin = 2;
constexpr int VerticalMargin = 1;
// More texts than the boxes show in a day (the tick's seventy among them) start the copies
// over.
constexpr qsizetype MostLaidOut = 128;

// The design font has every Latin-1 character; another may come from a fallback font, whose
// line metrics QLineEdit places in its own way.
bool inDesignFont(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0xff)
            return false;
    }
    return true;
}

// The texts as laid out in one font, for every box of the program.
struct LaidOutTexts
{
    QFont font;
    QHash<QString, QStaticText> texts;
    bool tickTextsDue = true;
};

LaidOutTexts& laidOutTexts()
{
    static LaidOutTexts cache;
    return cache;
}

QStaticText plainStaticText(const QString& text)
{
    QStaticText staticText(text);
    staticText.setTextFormat(Qt::PlainText);
    return staticText;
}

// A tick writes seconds as "0".."59" and minutes and hours as "00".."59": all of them are
// laid out at once, so the copies do not grow while the timers run. Untransformed, as a
// box paints them at a scale of 1.
void layOutTickTexts()
{
    LaidOutTexts& cache = laidOutTexts();
    for (int n = 0; n < 60; ++n) {
        const QString plain = QString::number(n);
        for (const QString& text : {plain, plain.rightJustified(2, u'0')}) {
            if (cache.texts.contains(text))
                continue;
            QStaticText staticText = plainStaticText(text);
            staticText.prepare(QTransform(), cache.font);
            cache.texts.insert(text, staticText);
        }
    }
}

const QStaticText& laidOut(const QString& text, const QFont& font)
{
    LaidOutTexts& cache = laidOutTexts();
    if (font != cache.font || cache.texts.size() >= MostLaidOut) {
        cache.font = font;
        cache.texts.clear();
        cache.tickTextsDue = true;
    }
    if (cache.tickTextsDue) {
        // Once the event loop is idle, not in the first paint of the window.
        cache.tickTextsDue = false;
        QTimer::singleShot(0, layOutTickTexts);
    }
    auto found = cache.texts.find(text);
    if (found == cache.texts.end())
        found = cache.texts.insert(text, plainStaticText(text));
    return *found;
}

} // namespace

TimeBox::TimeBox(QWidget* parent) : QLineEdit(parent)
{
    // The box fills its background itself, in the painter of its paint event: the widget
    // would otherwise open a second painter for every paint, only to fill it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TimeBox::paintEvent(QPaintEvent* event)
{
    const QPalette& colours = palette();
    if (hasFocus() || hasSelectedText() || hasFrame() ||
        alignment() != (Qt::AlignLeft | Qt::AlignVCenter) || echoMode() != Normal ||
        isRightToLeft() || !inDesignFont(text())) {
        {
            QPainter background(this);
            background.fillRect(rect(), colours.brush(backgroundRole()));
        }
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QBrush& face = colours.brush(QPalette::Base);
    if (!face.isOpaque())
        painter.fillRect(rect(), colours.brush(backgroundRole()));
    painter.fillRect(rect(), face);
    const QRect contents = contentsRect().marginsRemoved(textMargins());
    const QRect lineRect =
        contents.adjusted(HorizontalMargin, VerticalMargin, -HorizontalMargin, -VerticalMargin);
    const QFontMetrics metrics = fontMetrics();
    const int top = lineRect.y() + (lineRect.height() - metrics.height() + 1) / 2;
    // The painter clips to the box already.
    if (contents != rect())
        painter.setClipRect(contents);
    painter.setPen(colours.color(QPalette::Text));
    painter.drawStaticText(lineRect.x(), top, laidOut(text(), font()));
}

// Reached by Tab or a shortcut, a line edit selects its text, so that typing replaces it.
// A screen reader hears a selected box badly: Orca reads the selection before the box's
// name, then the text again cut by its last character ("36 ... seconds text. 3 selected."),
// and "Text unselected." as the focus leaves. While one is on, a box reached by the keys
// selects nothing and leaves the caret where it was: moved before the screen reader hears of
// the focus, the caret would be all it says of the box.
void TimeBox::focusInEvent(QFocusEvent* event)
{
    const Qt::FocusReason reason = event->reason();
    if (!Controls::screenReaderOn() ||
        (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason &&
         reason != Qt::ShortcutFocusReason)) {
        QLineEdit::focusInEvent(event);
        return;
    }
    QFocusEvent unselecting(event->type(), Qt::OtherFocusReason);
    QLineEdit::focusInEvent(&unselecting);
}

void TimeBox::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    emit focusLeft();
}
