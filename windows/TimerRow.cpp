// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "TimerRow.h"

#include "Controls.h"
#include "Layout.h"
#include "TimeBox.h"
#include "WrappingTextBox.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QString arrayName(const QString& name, int slot)
{
    return name + u'_' + QString::number(slot);
}

// The row's text boxes look like labels until edited: no frame, the button face behind them
// and the button text on it, in every colour group. The colours are copies, so they are
// taken again from the row whenever its palette changes (a desktop turning dark).
void paintFlat(QWidget* box)
{
    QPalette palette = box->parentWidget()->palette();
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, palette.color(group, QPalette::Button));
        palette.setColor(group, QPalette::Text, palette.color(group, QPalette::ButtonText));
    }
    box->setPalette(palette);
}

void makeFlat(QWidget* box)
{
    box->setAutoFillBackground(true);
    box->setBackgroundRole(QPalette::Button);
    paintFlat(box);
}

// What a row's names take from a slot: whether it is in use, and its title.
std::pair<bool, QString> namedTitle(const TimerSlot& s)
{
    return {s.inUse, s.inUse ? s.title : QString()};
}

// The board and the timers file keep their own English words: only what the row shows is
// translated.
QString shownStatus(TimerSlot::RunState state)
{
    return QCoreApplication::translate("TimerRow", TimerSlot::statusWord(state));
}

QString shownRunCaption(bool stops)
{
    return QCoreApplication::translate("TimerRow", TimerSlot::runCaptionWord(stops));
}

// Longer titles never fit the box; measuring them would cost more than it tells.
constexpr int FittingTitleLength = 300;
// A tooltip is no place to read a book: beyond this it ends in an ellipsis.
constexpr int TipTitleLength = 2000;
// About what a screen's width holds in the tooltip's font.
constexpr int TipLineLength = 120;

} // namespace

TimerRow::TimerRow(SlotCommands& commands, int slot, QWidget* parent)
    : QWidget(parent), m_commands(commands), m_slot(slot)
{
    setObjectName(arrayName(QStringLiteral("timerRow"), slot));
    setGeometry(Layout::Row::place(slot).pixels());

    addTitleBox();
    addTimeBoxes();
    m_status =
        Controls::create<QLabel>(this, Layout::Row::statusLabel, nameOf(Layout::Row::statusLabel));
    m_date = Controls::create<QLabel>(this, Layout::Row::dateLabel, nameOf(Layout::Row::dateLabel));
    addButtons();
    showSlot();
}

QString TimerRow::nameOf(const Layout::Control& control) const
{
    return arrayName(QLatin1String(control.name), m_slot);
}

void TimerRow::addTitleBox()
{
    m_title = Controls::create<WrappingTextBox>(this, Layout::Row::titleBox,
                                                nameOf(Layout::Row::titleBox));
    // Named by its row, not by the title it holds, so the name does not change while the
    // title is typed (a screen reader speaks each change of the focused control's name).
    m_title->setAccessibleName(tr("Row %1: Timer Title").arg(m_slot + 1));
    // Tab leaves the box instead of typing a TAB into the title.
    m_title->setTabChangesFocus(true);
    m_title->setFrameShape(QFrame::NoFrame);
    m_title->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_title->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_title->document()->setDocumentMargin(1);
    makeFlat(m_title);
    // The viewport takes its colours from the box.
    m_title->viewport()->setAutoFillBackground(true);
    m_title->viewport()->setBackgroundRole(QPalette::Button);
    // Also runs when showFields sets the text: the slot then takes the box's form of it
    // (a text box turns a lone CR into a line feed), so box and slot stay equal.
    connect(m_title, &QPlainTextEdit::textChanged, this, [this] {
        m_commands.setText(m_slot, &TimerSlot::title, m_title->toPlainText());
        showTitleTip();
    });
}

void TimerRow::addTimeBoxes()
{
    struct Box
    {
        const Layout::Control& control;
        QString TimerSlot::*field;
        const char* accessibleName;
    };
    static const Box timeBoxes[] = {
        {Layout::Row::hoursBox, &TimerSlot::hours, QT_TR_NOOP("%1: hours")},
        {Layout::Row::minutesBox, &TimerSlot::minutes, QT_TR_NOOP("%1: minutes")},
        {Layout::Row::secondsBox, &TimerSlot::seconds, QT_TR_NOOP("%1: seconds")},
        {Layout::Row::startTimeBox, &TimerSlot::startTime, QT_TR_NOOP("%1: start time")},
        {Layout::Row::stopTimeBox, &TimerSlot::stopTime, QT_TR_NOOP("%1: stop time")},
    };
    for (const Box& box : timeBoxes)
        addTimeBox(box.control, box.field, box.accessibleName);
}

void TimerRow::addButtons()
{
    m_runButton = Controls::button(this, Layout::Row::startStopButton, QString(),
                                   nameOf(Layout::Row::startStopButton));
    connect(m_runButton, &QPushButton::clicked, this, [this] { m_commands.toggleRun(m_slot); });
    m_buttons.push_back(m_runButton);
    struct Button
    {
        const Layout::Control& control;
        const char* caption;
        void (TimerRow::*clicked)();
    };
    static const Button buttons[] = {
        {Layout::Row::resetButton, QT_TR_NOOP("Reset"), &TimerRow::emitResetClicked},
        {Layout::Row::deleteButton, QT_TR_NOOP("Delete"), &TimerRow::deleteClicked},
        {Layout::Row::noteButton, QT_TR_NOOP("Note"), &TimerRow::emitNoteClicked},
    };
    for (const Button& button : buttons) {
        QPushButton* created =
            Controls::button(this, button.control, tr(button.caption), nameOf(button.control));
        connect(created, &QPushButton::clicked, this, button.clicked);
        m_buttons.push_back(created);
    }
}

void TimerRow::addTimeBox(const Layout::Control& control, QString TimerSlot::*field,
                          const char* accessibleName)
{
    auto* box = Controls::create<TimeBox>(this, control, nameOf(control));
    box->setFrame(false);
    box->setTextMargins(0, 0, 0, 0);
    makeFlat(box);
    connect(box, &QLineEdit::textEdited, this,
            [this, field](const QString& text) { m_commands.setText(m_slot, field, text); });
    connect(box, &QLineEdit::editingFinished, this, [this] { m_commands.finishTimeEdit(m_slot); });
    connect(box, &TimeBox::focusLeft, this, [this] {
        if (isVisible())
            showFields();
    });
    m_timeBoxes.push_back({box, field, accessibleName});
}

void TimerRow::deleteClicked()
{
    m_commands.deleteTimer(m_slot);
}

void TimerRow::emitResetClicked()
{
    emit resetClicked(m_slot);
}

void TimerRow::emitNoteClicked()
{
    emit noteClicked(m_slot);
}

void TimerRow::showSlot()
{
    const TimerSlot& s = m_commands.slot(m_slot);
    // Nobody sees a hidden row, and a window in the tray ticks all day: a hidden row only
    // notes the change and shows the slot when it is shown again.
    m_stale = true;
    setVisible(s.inUse);
    if (m_stale && isVisible())
        showFields();
}

void TimerRow::showTime()
{
    if (isVisible())
        showTimeBoxes(m_commands.slot(m_slot));
    else
        m_stale = true;
}

void TimerRow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_stale)
        showFields();
}

// The owner stops telling a hidden row of ticks: the row shows the slot again when shown.
void TimerRow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_stale = true;
}

void TimerRow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::PaletteChange)
        return;
    paintFlat(m_title);
    for (const auto& timeBox : m_timeBoxes)
        paintFlat(timeBox.box);
}

void TimerRow::showFields()
{
    m_stale = false;
    const TimerSlot& s = m_commands.slot(m_slot);
    if (m_title->toPlainText() != s.title)
        m_title->showText(s.title);
    showTimeBoxes(s);
    // The names are made from the title, the status and the run caption: a typed time
    // changes none of them, so it names nothing again.
    const QString status = shownStatus(s.runState);
    const QString caption = shownRunCaption(s.nextPressStops);
    const bool namesChange = m_namedTitles.empty() || m_namedTitles[m_slot] != namedTitle(s) ||
                             m_status->text() != status || m_runButton->text() != caption;
    showLabel(m_status, status);
    showLabel(m_date, s.date);
    if (m_runButton->text() != caption)
        m_runButton->setText(caption);
    if (namesChange)
        showNames();
}

void TimerRow::showTimeBoxes(const TimerSlot& s)
{
    for (const auto& [box, field, accessibleName] : m_timeBoxes) {
        const QString& text = s.*field;
        if (box->text() == text)
            continue;
        // A screen reader reads out each new text of the box the user is in: while one is
        // on, that box keeps its text while the timer runs. The slot goes on counting from
        // its own fields, which the user's edits reach at once; the box shows the count again
        // when the focus leaves it. Without one, the time moves there too, as everywhere.
        if (s.ticking && box->hasFocus() && Controls::screenReaderOn())
            continue;
        // A change may reach a box the user is in: keep the cursor as far from the end as it
        // was, so typing goes on after the same digit when "5" turns into "05", and a box
        // selected whole stays so. Other boxes show the start of their text, where a long
        // time of day begins.
        const int fromEnd = int(box->text().size()) - box->cursorPosition();
        const int cursor = box->hasFocus() ? qMax(0, int(text.size()) - fromEnd) : 0;
        const bool wholeSelected =
            box->hasFocus() && box->hasSelectedText() && box->selectedText() == box->text();
        box->setText(text);
        if (wholeSelected && !text.isEmpty())
            box->selectAll();
        else
            box->setCursorPosition(cursor);
    }
}

void TimerRow::otherSlotChanged(int slot)
{
    if (!isVisible()) {
        m_stale = true;
        return;
    }
    // Another timer's title can make this one's name ambiguous, or no longer so.
    if (m_namedTitles.empty() || m_namedTitles[slot] != namedTitle(m_commands.slot(slot)))
        showNames();
}

void TimerRow::showNames()
{
    m_namedTitles.clear();
    for (int i = 0; i < TimerSlot::Count; ++i)
        m_namedTitles.push_back(namedTitle(m_commands.slot(i)));
    const auto name = [](QWidget* control, const QString& text) {
        if (control->accessibleName() != text)
            control->setAccessibleName(text);
    };
    const QString timer = timerName();
    for (const TimeField& timeBox : m_timeBoxes)
        name(timeBox.box, tr(timeBox.accessibleName).arg(timer));
    //: A row's status for a screen reader: the timer, then its status word ("Enabled").
    name(m_status, tr("%1: %2", "status").arg(timer, m_status->text()));
    for (QPushButton* button : m_buttons) {
        //: A row's button for a screen reader: its caption, then its timer ("Reset: Report").
        name(button, tr("%1: %2", "button").arg(button->text(), timer));
    }
}

// The timer's title as a screen reader says it; "Row 3" for a timer without one, and the
// row added when another timer shows the same title.
QString TimerRow::timerName() const
{
    const QString title = Controls::spokenTitle(m_commands.slot(m_slot).title);
    if (title.isEmpty())
        return tr("Row %1").arg(m_slot + 1);
    for (int i = 0; i < TimerSlot::Count; ++i) {
        const TimerSlot& other = m_commands.slot(i);
        if (i != m_slot && other.inUse && Controls::spokenTitle(other.title) == title)
            return tr("%1, row %2").arg(title).arg(m_slot + 1);
    }
    return title;
}

// A title longer than its box shows in full as the box's tooltip.
void TimerRow::showTitleTip()
{
    const QString title = m_commands.slot(m_slot).title;
    const QRect space = m_title->contentsRect();
    bool fits = title.size() <= FittingTitleLength;
    if (fits) {
        const QSize needed =
            m_title->fontMetrics().boundingRect(space, Qt::TextWordWrap, title).size();
        fits = needed.width() <= space.width() && needed.height() <= space.height();
    }
    if (fits) {
        m_title->setToolTip(QString());
        return;
    }
    QString tip = title.left(TipTitleLength);
    if (title.size() > TipTitleLength)
        tip += u'\u2026';
    // Escaped, so markup in a title shows as typed. A tooltip of rich text wraps to a narrow
    // column: lines that fit a screen are kept whole, only longer ones wrap.
    qsizetype longestLine = 0;
    for (const QStringView line : QStringView(tip).split(u'\n'))
        longestLine = qMax(longestLine, line.size());
    const QString style =
        longestLine <= TipLineLength ? QStringLiteral("pre") : QStringLiteral("pre-wrap");
    m_title->setToolTip(
        QStringLiteral("<p style=\"white-space:%1\">%2</p>").arg(style, tip.toHtmlEscaped()));
}

void TimerRow::showLabel(QLabel* label, const QString& text)
{
    if (label->text() == text)
        return;
    label->setText(text);
    label->adjustSize();
}
