#include "TimerRow.h"

#include "Controls.h"
#include "Twips.h"
#include "board/TimerBoard.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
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
    setGeometry(Twips::rect(0, 1320 + 480 * slot, 10020, 420));

    m_title = new QPlainTextEdit(this);
    m_title->setObjectName(arrayName(QStringLiteral("rowTitleBox"), slot));
    m_title->setAccessibleName(QStringLiteral("Timer Title"));
    m_title->setGeometry(Twips::rect(0, 0, 1452, 410));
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

    addTimeBox(QStringLiteral("hoursBox"), Twips::rect(1560, 120, 372, 192), &TimerSlot::hours);
    addTimeBox(QStringLiteral("minutesBox"), Twips::rect(1920, 120, 372, 192), &TimerSlot::minutes);
    addTimeBox(QStringLiteral("secondsBox"), Twips::rect(2280, 120, 372, 192), &TimerSlot::seconds);
    addTimeBox(QStringLiteral("startTimeBox"), Twips::rect(4920, 120, 975, 192),
               &TimerSlot::startTime);
    addTimeBox(QStringLiteral("stopTimeBox"), Twips::rect(6000, 120, 975, 192),
               &TimerSlot::stopTime);

    m_status = new QLabel(this);
    m_status->setObjectName(arrayName(QStringLiteral("statusLabel"), slot));
    m_status->move(Twips::point(2880, 120));
    m_date = new QLabel(this);
    m_date->setObjectName(arrayName(QStringLiteral("dateLabel"), slot));
    m_date->move(Twips::point(3960, 120));

    m_runButton = addButton(QStringLiteral("startStopButton"), Twips::rect(7080, 0, 972, 372), {});
    connect(m_runButton, &QPushButton::clicked, this, [this] { m_board.toggleRun(m_slot); });
    connect(addButton(QStringLiteral("resetButton"), Twips::rect(8040, 0, 732, 372),
                      QStringLiteral("Reset")),
            &QPushButton::clicked, this, [this] { emit resetClicked(m_slot); });
    connect(addButton(QStringLiteral("deleteButton"), Twips::rect(8760, 0, 732, 372),
                      QStringLiteral("Delete")),
            &QPushButton::clicked, this, [this] { m_board.deleteTimer(m_slot); });
    connect(addButton(QStringLiteral("noteButton"), Twips::rect(9480, 0, 492, 372),
                      QStringLiteral("Note")),
            &QPushButton::clicked, this, [this] { emit noteClicked(m_slot); });

    m_tickTimer.setObjectName(arrayName(QStringLiteral("tickTimer"), slot));
    m_tickTimer.setInterval(1000);
    m_tickTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_tickTimer, &QTimer::timeout, this, [this] { m_board.tick(m_slot); });

    connect(&m_board, &TimerBoard::slotChanged, this, [this](int changed) {
        if (changed == m_slot)
            showSlot();
    });
    showSlot();
}

QLineEdit* TimerRow::addTimeBox(const QString& name, const QRect& place, QString TimerSlot::*field)
{
    auto* box = new QLineEdit(this);
    box->setObjectName(arrayName(name, m_slot));
    box->setGeometry(place);
    box->setFrame(false);
    box->setTextMargins(0, 0, 0, 0);
    makeFlat(box);
    connect(box, &QLineEdit::textEdited, this,
            [this, field](const QString& text) { m_board.setText(m_slot, field, text); });
    m_timeBoxes.emplace_back(box, field);
    return box;
}

QPushButton* TimerRow::addButton(const QString& name, const QRect& place, const QString& caption)
{
    return Controls::button(this, arrayName(name, m_slot), place, caption);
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
        m_title->setPlainText(s.title);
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
    m_status->setText(s.statusText());
    m_status->adjustSize();
    m_date->setText(s.date);
    m_date->adjustSize();
    m_runButton->setText(s.runCaption());
    m_runButton->setAccessibleName(s.runCaption());
}
