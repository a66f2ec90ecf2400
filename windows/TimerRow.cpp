#include "TimerRow.h"

#include "Controls.h"
#include "Layout.h"
#include "TimeBox.h"
#include "WrappingTextBox.h"
#include "board/TimerBoard.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QString arrayName(const QString& name, int slot)
{
    return name + u'_' + QString::number(slot);
}

// The row's text boxes look like labels until edited: no frame, button-face background.
void makeFlat(QWidget* box)
{
    box->setAutoFillBackground(true);
    box->setBackgroundRole(QPalette::Button);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    box->setPalette(palette);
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
    m_title->setAccessibleName(QStringLiteral("Timer Title"));
    m_title->setFrameShape(QFrame::NoFrame);
    m_title->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_title->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_title->document()->setDocumentMargin(1);
    makeFlat(m_title);
    makeFlat(m_title->viewport());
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
        {Layout::Row::resetButton, "Reset", &TimerRow::emitResetClicked},
        {Layout::Row::deleteButton, "Delete", &TimerRow::deleteClicked},
        {Layout::Row::noteButton, "Note", &TimerRow::emitNoteClicked},
    };
    for (const Button& button : buttons) {
        connect(Controls::button(this, button.control, QLatin1String(button.caption),
                                 nameOf(button.control)),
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
    showLabel(m_status, s.statusText());
    showLabel(m_date, s.date);
    const QString caption = s.runCaption();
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
