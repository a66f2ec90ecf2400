// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "MainWindow.h"

#include "Announcer.h"
#include "AppIcons.h"
#include "AwayOption.h"
#include "ChartModule.h"
#include "Controls.h"
#include "EnableMaxButton.h"
#include "FocusRing.h"
#include "Layout.h"
#include "NotesWindow.h"
#include "ReportWindow.h"
#include "SaveAsWindow.h"
#include "TimerRow.h"
#include "board/LocaleTexts.h"
#include "day/WorkingDay.h"
#include "storage/ProgramNames.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QWindow>

namespace {

// A control of the layout with the caption it shows.
struct Caption
{
    const Layout::Control& control;
    const char* text;
};

// Qt's Wayland platforms are "wayland", "wayland-egl" and the like.
bool onWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace

MainWindow::MainWindow(WorkingDay& day, QWidget* parent)
    : QWidget(parent), m_day(day), m_saveAsFolder(SaveAsFolder::programFolder(day.dataDir())),
      m_tray(this)
{
    // Sized for the screen it opens on: the design, or smaller where that does not fit.
    const QScreen* opensOn = QGuiApplication::primaryScreen();
    Twips::setScale(
        Layout::Main::scaleToFit(opensOn->availableGeometry().size(), opensOn->devicePixelRatio()));
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(ProgramNames::programName());
    setWindowIcon(AppIcons::application());
    setFixedSize(Layout::Main::window.pixels().size());
    Controls::useDesignFont(this);
    Controls::setWindowRole(this, QAccessible::Window);
    m_announcer = new Announcer(this);
    new FocusRing(this);
    connect(&m_day, &WorkingDay::announcement, m_announcer, &Announcer::say);

    // Created in tab order, top to bottom.
    addTitleBar();
    addHeadings();
    TimerBoard& board = m_day.board();
    for (int i = 0; i < TimerBoard::SlotCount; ++i) {
        auto* row = new TimerRow(m_day, i, this);
        connect(row, &TimerRow::resetClicked, &m_day, &WorkingDay::resetTimer);
        connect(row, &TimerRow::noteClicked, this, &MainWindow::openNote);
        m_rows[i] = row;
    }
    // One connection for the ten rows: a change shows in the row of its slot; the others
    // only compare that slot's title with the one their names were made from. The tray
    // follows the running count, shown or hidden. Ticks reach the rows in showEvent.
    connect(&board, &TimerBoard::slotChanged, this, [this](int slot) {
        const bool focusInRow = m_rows[slot]->isAncestorOf(focusWidget());
        for (int i = 0; i < TimerBoard::SlotCount; ++i) {
            if (i == slot)
                m_rows[i]->showSlot();
            else
                m_rows[i]->otherSlotChanged(slot);
        }
        if (focusInRow && !m_rows[slot]->isVisible())
            focusNearestRow(slot);
        m_tray.followRunningCount(m_day.board().runningCount());
    });
    addOptions();
    addCommandBar();
    addRowKeys();

    connect(&board, &TimerBoard::countChanged, this,
            [this] { m_addButton->setEnabled(m_day.board().canAdd()); });
    // Through the day: until the board is loaded, the restore question comes instead.
    connect(&m_tray, &TrayIcon::restoreRequested, &m_day, &WorkingDay::show);
    connect(&m_day, &WorkingDay::opened, this, &MainWindow::showCentred);
    connect(&m_day, &WorkingDay::optionsChanged, this, &MainWindow::showOptions);
    connect(&m_day, &WorkingDay::hideRequested, this, &MainWindow::hideToTray);
    connect(&m_day, &WorkingDay::showRequested, this, &MainWindow::restoreWindow);
    connect(&m_day, &WorkingDay::ending, this, &MainWindow::unload);
    m_day.setQuestions(this);
}

MainWindow::~MainWindow()
{
    // A box of its own (the start-up's) would outlive the window.
    withdrawQuestions();
    m_day.setQuestions(nullptr);
    // It reads the day, which may go right after this window.
    delete m_reportWindow;
    // The rows go first: a row's box that loses the focus as the window closes would end a
    // time edit through the day, which may go right after this window.
    disconnect(&m_day.board(), nullptr, this, nullptr);
    for (TimerRow*& row : m_rows) {
        delete row;
        row = nullptr;
    }
}

TimerBoard& MainWindow::board()
{
    return m_day.board();
}

void MainWindow::addTitleBar()
{
    QLabel* label = Controls::label(this, Layout::Main::titleLabel, tr("Timer Title"));
    m_titleBox = Controls::create<QLineEdit>(this, Layout::Main::titleBox);
    // Its text on the line of the box's text, whatever the font's height.
    label->move(label->x(), m_titleBox->y() + (m_titleBox->height() - label->height()) / 2);
    m_titleBox->setAccessibleName(tr("Timer Title"));
    m_addButton = Controls::button(this, Layout::Main::addTimerButton, tr("Add Timer"));
    connect(m_addButton, &QPushButton::clicked, this, &MainWindow::addTimerFromTitleBox);
    // On a full board Return adds nothing and the day says why.
    connect(m_titleBox, &QLineEdit::returnPressed, this, &MainWindow::addTimerFromTitleBox);
    m_awayOption = new AwayOption(m_day, this);
    addAwayKey();
}

// The away question does not take the keyboard when it appears, so that keys meant for
// another window cannot answer it: this key, said with the question, takes the keyboard there.
void MainWindow::addAwayKey()
{
    auto* key = new QShortcut(AwayQuestionWindow::answerKey(), this);
    key->setContext(Qt::ApplicationShortcut);
    connect(key, &QShortcut::activated, this, [this] {
        AwayQuestionWindow* question = m_awayOption->questionWindow();
        if (question && question->isVisible())
            question->bringForward();
        else
            m_announcer->say(tr("No time away waits for an answer"));
    });
    connect(&m_day.away(), &AwayTracker::answered, this,
            [this](AwayTracker::Answer answer, const AwayTracker::Question& asked,
                   const QList<AwayTracker::Share>& removed) {
                m_announcer->say(AwayQuestionWindow::answerText(answer, asked, removed));
            });
}

void MainWindow::addHeadings()
{
    static const Caption headings[] = {
        {Layout::Main::existingTimersLabel, QT_TR_NOOP("Existing Timers")},
        {Layout::Main::titleHeading, QT_TR_NOOP("Timer Title")},
        {Layout::Main::timeUsedHeading, QT_TR_NOOP("Time Used : H:M:S")},
        {Layout::Main::statusHeading, QT_TR_NOOP("Enabled/Disabled")},
        {Layout::Main::dateHeading, QT_TR_NOOP("Date")},
        {Layout::Main::startTimeHeading, QT_TR_NOOP("Start Time")},
        {Layout::Main::stopTimeHeading, QT_TR_NOOP("Stop Time")},
    };
    addLine(Layout::Main::headingsTopLine);
    for (const Caption& heading : headings)
        Controls::label(this, heading.control, tr(heading.text));
    addLine(Layout::Main::headingsBottomLine);
}

void MainWindow::addOptions()
{
    addLine(Layout::Main::optionsLine);
    m_autoReset = Controls::create<QCheckBox>(this, Layout::Main::autoResetBox);
    m_autoReset->setText(tr("Auto Reset"));
    m_askFirst = Controls::create<QCheckBox>(this, Layout::Main::askToResetNoteBox);
    m_askFirst->setText(tr("Ask To Reset Note"));
    // A check box's mark keeps its size in a layout shrunk to fit a small screen: there the
    // captions take the room they need, one box after the other.
    const int designedWidth = m_autoReset->width();
    for (QCheckBox* box : {m_autoReset, m_askFirst})
        box->resize(qMax(box->width(), box->sizeHint().width()), box->height());
    m_askFirst->move(m_askFirst->x() + m_autoReset->width() - designedWidth, m_askFirst->y());
    // Each option excludes the other, also when start-up assigns the stored values.
    connect(m_autoReset, &QCheckBox::toggled, m_askFirst, &QWidget::setDisabled);
    connect(m_askFirst, &QCheckBox::toggled, m_autoReset, &QWidget::setDisabled);
    connect(m_autoReset, &QCheckBox::toggled, &m_day, &WorkingDay::setAutoReset);
    connect(m_askFirst, &QCheckBox::toggled, &m_day, &WorkingDay::setAskToResetNote);
}

void MainWindow::showOptions()
{
    m_autoReset->setChecked(m_day.autoReset());
    m_askFirst->setChecked(m_day.askToResetNote());
}

void MainWindow::addCommandBar()
{
    struct Command
    {
        Caption caption;
        void (MainWindow::*run)();
        QKeySequence keys;
    };
    static const Command commands[] = {
        {{Layout::Main::reportButton, QT_TR_NOOP("Report...")},
         &MainWindow::reportCommand,
         Qt::CTRL | Qt::Key_R},
        {{Layout::Main::printButton, QT_TR_NOOP("Print Me")},
         &MainWindow::printCommand,
         Qt::CTRL | Qt::Key_P},
        {{Layout::Main::saveAsButton, QT_TR_NOOP("Save Timers As...")},
         &MainWindow::saveAsCommand,
         Qt::CTRL | Qt::SHIFT | Qt::Key_S},
        {{Layout::Main::saveButton, QT_TR_NOOP("Save Timers")},
         &MainWindow::saveCommand,
         Qt::CTRL | Qt::Key_S},
        {{Layout::Main::hideButton, QT_TR_NOOP("Hide")},
         &MainWindow::hideCommand,
         Qt::CTRL | Qt::Key_H},
        {{Layout::Main::closeButton, QT_TR_NOOP("Close")},
         &MainWindow::closeCommand,
         Qt::CTRL | Qt::Key_Q},
    };
    for (const Command& command : commands) {
        QPushButton* button =
            Controls::button(this, command.caption.control, tr(command.caption.text));
        connect(button, &QPushButton::clicked, this, command.run);
        // The button's own shortcut, not an ampersand in its caption: the caption stays as it
        // is, and screen readers announce the keys as the button's key binding.
        button->setShortcut(command.keys);
        //: A command button's tooltip: its caption and its shortcut, as in "Hide (Ctrl+H)".
        button->setToolTip(
            tr("%1 (%2)").arg(button->text(), command.keys.toString(QKeySequence::NativeText)));
    }
}

void MainWindow::addLine(const Layout::Control& control)
{
    auto* line = Controls::create<QFrame>(this, control);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
}

void MainWindow::startUp()
{
    enableMaxButton(this, false);
    m_day.startUp();
    // The tray icon after the window (or the restore question) is asked for, which is what
    // a person waits for; both come before the first event is handled. A running count the
    // loaded board has already shown stays.
    if (!m_day.hasEnded() && !m_tray.isShown())
        m_tray.showAtStartUp();
}

void MainWindow::showCentred()
{
    // Centred, but never off the area's top or left edge, where the title bar is.
    const QRect area = screen()->availableGeometry();
    move(area.x() + qMax(0, (area.width() - width()) / 2),
         area.y() + qMax(0, (area.height() - height()) / 2));
    show();
}

void MainWindow::addTimerFromTitleBox()
{
    if (m_day.addTimer(m_titleBox->text()) >= 0)
        m_titleBox->clear();
}

void MainWindow::ask(QMessageBox::Icon icon, const QString& text,
                     QMessageBox::StandardButtons buttons,
                     QMessageBox::StandardButton defaultButton,
                     std::function<void(QMessageBox::StandardButton)> answered)
{
    // Before the window is shown (the start-up's question) a box of its own goes to the middle
    // of the screen instead of where the window will be.
    auto* box = new QMessageBox(icon, ProgramNames::programName(), text, buttons,
                                isVisible() ? this : nullptr);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setDefaultButton(defaultButton);
    m_openBoxes.append(box);
    connect(box, &QDialog::finished, this, [this, box, answered = std::move(answered)](int result) {
        m_openBoxes.removeAll(box);
        if (answered)
            answered(QMessageBox::StandardButton(result));
    });
    box->open();
}

bool MainWindow::isAsking() const
{
    return std::any_of(m_openBoxes.cbegin(), m_openBoxes.cend(), [](const QMessageBox* box) {
        return box && box->standardButtons() != QMessageBox::Ok;
    });
}

void MainWindow::raiseQuestions()
{
    for (QMessageBox* box : std::as_const(m_openBoxes)) {
        box->show();
        box->raise();
        box->activateWindow();
    }
}

void MainWindow::withdrawQuestions()
{
    const QList<QPointer<QMessageBox>> open = std::exchange(m_openBoxes, {});
    for (QMessageBox* box : open) {
        if (!box)
            continue;
        // Gone unanswered: the day takes the safe answer itself.
        disconnect(box, &QDialog::finished, this, nullptr);
        box->hide();
        box->deleteLater();
    }
}

void MainWindow::tell(const QString& failure, std::function<void()> dismissed)
{
    ask(QMessageBox::Warning, failure, QMessageBox::Ok, QMessageBox::Ok,
        [dismissed = std::move(dismissed)](QMessageBox::StandardButton) {
            if (dismissed)
                dismissed();
        });
}

void MainWindow::resetNoteToo(int slot, Then<bool> answered)
{
    const QString timer = Controls::spokenTitle(m_day.board().slot(slot).title);
    //: The question after Reset, naming the timer: "Reset the note of Report too?"
    const QString question = timer.isEmpty() ? tr("Reset the note of row %1 too?").arg(slot + 1)
                                             : tr("Reset the note of %1 too?").arg(timer);
    ask(QMessageBox::Question, question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes,
        [answered = std::move(answered)](QMessageBox::StandardButton button) {
            answered(button == QMessageBox::Yes);
        });
}

void MainWindow::closeDespiteFailedSave(const QString& failure, Then<bool> answered)
{
    ask(QMessageBox::Warning,
        failure + tr("\n\nClose anyway? The time counted since the "
                     "last save will be lost."),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
        [answered = std::move(answered)](QMessageBox::StandardButton button) {
            answered(button == QMessageBox::Yes);
        });
}

void MainWindow::restoreRecovered(const QDateTime& when, Then<bool> answered)
{
    ask(QMessageBox::Question,
        tr("Tallywick did not close normally. Restore the timers as they were at %1 "
           "on %2?")
            .arg(timeOfDayText(when), longDateText(when)),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes,
        [answered = std::move(answered)](QMessageBox::StandardButton button) {
            answered(button == QMessageBox::Yes);
        });
}

void MainWindow::saveBeforeClosing(Then<CloseAnswer> answered)
{
    ask(QMessageBox::Question, tr("Save the timers before closing?"),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes,
        [answered = std::move(answered)](QMessageBox::StandardButton button) {
            switch (button) {
            case QMessageBox::Yes:
                answered(CloseAnswer::Save);
                break;
            case QMessageBox::No:
                answered(CloseAnswer::DontSave);
                break;
            default:
                answered(CloseAnswer::Cancel);
                break;
            }
        });
}

void MainWindow::addRowKeys()
{
    const std::pair<QKeySequence, int> keys[] = {{Qt::CTRL | Qt::Key_Up, -1},
                                                 {Qt::CTRL | Qt::Key_Down, 1}};
    for (const auto& [key, step] : keys) {
        auto* shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, this, [this, step = step] { moveToRow(step); });
    }
}

// From a control of a row the focus goes to the control of the same name ("hoursBox_3" to
// "hoursBox_4") in the next row in use that way; from outside the rows to the first (or last)
// row's Start Timer button, where most trips go.
void MainWindow::moveToRow(int step)
{
    QWidget* focused = focusWidget();
    int slot = -1;
    QString control = QLatin1String(Layout::Row::startStopButton.name);
    for (QWidget* w = focused; w && w != this; w = w->parentWidget()) {
        const auto found = std::find(m_rows.cbegin(), m_rows.cend(), w->parentWidget());
        if (found != m_rows.cend()) {
            slot = int(found - m_rows.cbegin());
            control = w->objectName().section(u'_', 0, -2);
            break;
        }
    }
    const int start = slot >= 0 ? slot + step : (step > 0 ? 0 : TimerBoard::SlotCount - 1);
    for (int i = start; i >= 0 && i < TimerBoard::SlotCount; i += step) {
        if (!m_rows[i]->isVisible())
            continue;
        auto* target = m_rows[i]->findChild<QWidget*>(control + u'_' + QString::number(i));
        if (target && target->isEnabled()) {
            target->setFocus(Qt::ShortcutFocusReason);
            return;
        }
    }
}

// Qt gives the focus of a hidden row to whatever follows it, an option below the rows: a
// second Space there would change it. The focus goes to the nearest row in use instead (the
// one below first), to its title, which names the row; with no row left, to the Timer Title.
void MainWindow::focusNearestRow(int slot)
{
    for (int distance = 1; distance < TimerBoard::SlotCount; ++distance) {
        for (const int i : {slot + distance, slot - distance}) {
            if (i >= 0 && i < TimerBoard::SlotCount && m_rows[i]->isVisible()) {
                m_rows[i]
                    ->findChild<QWidget*>(QLatin1String(Layout::Row::titleBox.name) + u'_' +
                                          QString::number(i))
                    ->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
    }
    m_titleBox->setFocus(Qt::OtherFocusReason);
}

void MainWindow::openNote(int slot)
{
    if (!m_notesWindow) {
        m_notesWindow = new NotesWindow(m_day.notes(), this);
        NotesWindow* window = m_notesWindow;
        connect(window, &NotesWindow::noteTyped, this, [this, window] {
            m_day.setTypedNote(window->slot(), [notes = QPointer<NotesWindow>(window)] {
                return notes ? notes->typedText() : QString();
            });
        });
        // Written by its Close, or dropped with the window: no longer being typed. The window
        // also goes when this one is destroyed, after this object's part of it has gone.
        WorkingDay& day = m_day;
        connect(window, &QObject::destroyed, &m_day, [&day] { day.setTypedNote(-1, nullptr); });
    }
    // Another slot's note replaces what was typed.
    if (m_notesWindow->slot() != slot)
        m_day.setTypedNote(-1, nullptr);
    m_notesWindow->setSlot(slot);
    m_notesWindow->setTimerTitle(m_day.board().slot(slot).title);
    m_notesWindow->showCentred();
}

void MainWindow::hideCommand()
{
    m_day.hide(WorkingDay::Asker::Person);
}

void MainWindow::hideToTray()
{
    m_tray.showRunningCount(m_day.board().runningCount());
    // A Wayland client cannot bring back a window it has minimised (the protocol has no
    // request for it), and a compositor without a task bar offers no way back either:
    // there, with no tray, the window stays on screen.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        hide();
    else if (!onWayland())
        showMinimized();
}

void MainWindow::restoreWindow()
{
    showNormal();
    raise();
    activateWindow();
    // Hidden and shown again before the desktop has said that the window lost the
    // keyboard, Qt still has it as the focus window, but no longer as the widgets' active
    // window: no box would be told that it was left, and a typed time would never be
    // recorded in the history.
    if (QGuiApplication::focusWindow() == windowHandle() && !isActiveWindow())
        QApplication::setActiveWindow(this);
}

// The Save-As window copies the timers file as last saved: unsaved changes are not in
// the copy. One such window at a time.
void MainWindow::saveAsCommand()
{
    if (!m_saveAsWindow) {
        m_saveAsWindow = new SaveAsWindow(m_day.timersFile(), m_saveAsFolder, m_day.board().now());
        // On Wayland the compositor places every window; a parent lets it keep this one
        // with the board. Only the native window gets the parent: the widget stays
        // unowned, so it still outlives the main window.
        if (onWayland()) {
            m_saveAsWindow->winId();
            m_saveAsWindow->windowHandle()->setTransientParent(windowHandle());
        }
    }
    m_saveAsWindow->show();
    m_saveAsWindow->raise();
    m_saveAsWindow->activateWindow();
}

void MainWindow::reportCommand()
{
    // A top-level window of its own, so that screen readers find it as one (a window with a
    // parent widget is read as a part of that one); it closes with the main window.
    if (!m_reportWindow) {
        // Its chart is drawn by a module of its own, loaded here: a start loads no Qt SVG.
        const QString module = ChartModule::pathBesideProgram();
        QString failure;
        std::unique_ptr<ChartRenderer> chart = ChartModule::createRenderer(module, &failure);
        if (!chart) {
            tell(tr("The Report window cannot be opened: its chart module %1 could not be "
                    "loaded (%2). Installing Tallywick again may put it back.")
                     .arg(QDir::toNativeSeparators(module), failure),
                 {});
            return;
        }
        m_reportWindow = new ReportWindow(m_day, std::move(chart));
        m_reportWindow->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_reportWindow->show();
    m_reportWindow->raise();
    m_reportWindow->activateWindow();
}

ReportWindow* MainWindow::reportWindow() const
{
    return m_reportWindow;
}

void MainWindow::saveCommand()
{
    m_day.save(WorkingDay::Asker::Person);
}

void MainWindow::closeCommand()
{
    m_day.close(WorkingDay::Asker::Person);
}

bool MainWindow::printWindow(QPrinter& printer)
{
    const QPixmap image = grab();
    // The title of the print job, and of the PDF a PDF printer writes.
    printer.setDocName(ProgramNames::programName());
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QRect page = painter.viewport();
    QSize size = image.size();
    size.scale(page.size(), Qt::KeepAspectRatio);
    painter.setViewport(page.x(), page.y(), size.width(), size.height());
    painter.setWindow(image.rect());
    painter.drawPixmap(0, 0, image);
    return painter.end();
}

void MainWindow::printCommand()
{
    // Open boxes, as the day's are: the board goes on while the person reads.
    if (QPrinterInfo::defaultPrinter().isNull()) {
        ask(QMessageBox::Information,
            tr("There is no printer to print on. Install a printer and make it the default."),
            QMessageBox::Ok, QMessageBox::Ok, {});
        return;
    }
    QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
    if (printWindow(printer))
        m_announcer->say(tr("Printed"));
    else
        ask(QMessageBox::Warning, tr("The window could not be printed."), QMessageBox::Ok,
            QMessageBox::Ok, {});
}

void MainWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_ticksToRows) {
        m_ticksToRows = connect(&m_day.board(), &TimerBoard::ticked, this,
                                [this](int slot) { m_rows[slot]->showTime(); });
    }
}

// A window in the tray all day does nothing per tick; its rows show the time again when
// shown.
void MainWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    disconnect(m_ticksToRows);
}

// The window's close box: with something unsaved the person is asked first. At the end of
// a session nobody is: the timers are saved.
void MainWindow::closeEvent(QCloseEvent* event)
{
    if (qApp->isSavingSession()) {
        m_day.closeWithoutAsking();
        event->accept();
        return;
    }
    if (m_day.closeFromCloseBox())
        event->accept();
    else
        event->ignore();
}

// Every step runs whatever the others did.
void MainWindow::unload()
{
    m_tray.remove();
    if (m_notesWindow)
        m_notesWindow->close();
    if (m_reportWindow)
        m_reportWindow->close();
    // The Save-As window stays open, but a native window that closes takes its transient
    // children with it: let go of it first.
    if (m_saveAsWindow && m_saveAsWindow->windowHandle())
        m_saveAsWindow->windowHandle()->setTransientParent(nullptr);
    close();
}
