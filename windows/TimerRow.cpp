#include "TimerRow.h"

#include "Controls.h"
#include "Layout.h"
#include "TimeBox.h"
#include "WrappingTextBox.h"
#include "board/TimerBoard.h"

#include <QCoreApplication>
#include <QEvent>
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

// The board's run state in the user's language. The board and the timers file keep their
// own English words (TimerSlot::statusText): only what the row shows is translated.
QString shownStatus(TimerSlot::RunState state)
{
    switch (state) {
    case TimerSlot::RunState::Running:
        return QCoreApplication::translate("TimerRow", "Enabled");
    case TimerSlot::RunState::Stopped:
        return QCoreApplication::translate("TimerRow", "Disenabled");
    case TimerSlot::RunState::Deleted:
    case TimerSlot::RunState::NeverUsed:
        break;
    }
    return TimerSlot::statusText(state);
}

QString shownRunCaption(bool stops)
{
    return stops ? QCoreApplication::translate("TimerRow", "Stop Timer")
                 : QCoreApplication::translate("TimerRow", "Start Timer");
}

} // namespace

TimerRow::TimerRow(TimerBoard& board, int slot, QWidget* parent)
    : QWidget(parent), m_board(board), m_slot(slot), m_tickTimer(this)
{
    setObjectName(arrayName(QStringLiteral("timerRow"), slot));
    setGeometry(Layout::Row::place(slot).pixels());

    addTitleBox();
    addTimeBoxes();
    m_status =
        Controls::create<QLabel>(this, Layout::Row::statusLabel, nameOf(Layout::Row::statusLabel));
    m_date = Controls::create<QLabel>(this, Layout::Row::dateLabel, nameOf(Layout::Row::dateLabel));
    addButtons();

    m_tickTimer.setObjectName(arrayName(QStringLiteral("tickTimer"), slot));
    m_tickTimer.setInterval(1000);
    m_tickTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_tickTimer, &QTimer::timeout, this, [this] { m_board.tick(m_slot); });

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
    m_title->setAccessibleName(tr("Timer Title"));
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
    connect(m_title, &QPlainTextEdit::textChanged, this,
            [this] { m_board.setText(m_slot, &TimerSlot::title, m_title->toPlainText()); });
}

void TimerRow::addTimeBoxes()
{
    static const std::pair<const Layout::Control&, QString TimerSlot::*> timeBoxes[] = {
        {Layout::Row::hoursBox, &TimerSlot::hours},
        {Layout::Row::minutesBox, &TimerSlot::minutes},
        {Layout::Row::secondsBox, &TimerSlot::seconds},
        {Layout::Row::startTimeBox, &TimerSlot::startTime},
        {Layout::Row::stopTimeBox, &TimerSlot::stopTime},
    };
    for (const auto& [control, field] : timeBoxes)
        addTimeBox(control, field);
}

void TimerRow::addButtons()
{
    m_runButton = Controls::button(this, Layout::Row::startStopButton, QString(),
                                   nameOf(Layout::Row::startStopButton));
    connect(m_runButton, &QPushButton::clicked, this, [this] { m_board.toggleRun(m_slot); });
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
        connect(Controls::button(this, button.control, tr(button.caption), nameOf(button.control)),
                &QPushButton::clicked, this, button.clicked);
    }
}

void TimerRow::addTimeBox(const Layout::Control& control, QString TimerSlot::*field)
{
    auto* box = Controls::create<TimeBox>(this, control, nameOf(control));
    box->setFrame(false);
    box->setTextMargins(0, 0, 0, 0);
    makeFlat(box);
    connect(box, &QLineEdit::textEdited, this,
            [this, field](const QString& text) { m_board.setText(m_slot, field, text); });
    m_timeBoxes.emplace_back(box, field);
}

void TimerRow::deleteClicked()
{
    m_board.deleteTimer(m_slot);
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
    const TimerSlot& s = m_board.slot(m_slot);
    if (s.ticking && !m_tickTimer.isActive())
        m_tickTimer.start();
    else if (!s.ticking)
        m_tickTimer.stop();

    // Nobody sees a hidden row, and a window in the tray ticks all day: a hidden row only
    // notes the change and shows the slot when it is shown again.
    m_stale = true;
    setVisible(s.inUse);
    if (m_stale && isVisible())
        showFields();
}

void TimerRow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_stale)
        showFields();
}

void TimerRow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::PaletteChange)
        return;
    paintFlat(m_title);
    for (const auto& timeBox : m_timeBoxes)
        paintFlat(timeBox.first);
}

void TimerRow::showFields()
{
    m_stale = false;
    const TimerSlot& s = m_board.slot(m_slot);
    if (m_title->toPlainText() != s.title)
        m_title->showText(s.title);
    for (const auto& [box, field] : m_timeBoxes) {
        const QString& text = s.*field;
        if (box->text() == text)
            continue;
        // The tick may change a box the user is in: keep the cursor as far from the end as
        // it was, so typing goes on after the same digit when "5" turns into "05". Other
        // boxes show the start of their text, where a long time of day begins.
        const int fromEnd = int(box->text().size()) - box->cursorPosition();
        const int cursor = box->hasFocus() ? qMax(0, int(text.size()) - fromEnd) : 0;
        box->setText(text);
        box->setCursorPosition(cursor);
    }
    showLabel(m_status, shownStatus(s.runState));
    showLabel(m_date, s.date);
    const QString caption = shownRunCaption(s.nextPressStops);
    if (m_runButton->text() != caption) {
        m_runButton->setText(caption);
        m_runButton->setAccessibleName(caption);
    }
}

void TimerRow::showLabel(QLabel* label, const QString& text)
{
    if (label->text() == text)
        return;
    label->setText(text);
    label->adjustSize();
}
