/*
 * Builds the main window on a fixed grid of twips and joins its buttons and rows to the timer
 * board, the stores on disk and the tray icon. The constructor only lays out and connects;
 * startUp() has to follow to load the board and options and show the window. Saving goes through
 * saveTimers(), which saveCommand(), closeCommand() and closeForSessionEnd() wrap with different
 * ways of reporting a failure. Closing ends in closeEvent(), which accepts and runs unload().
 */
#include "Form1.h"

#include "AppIcons.h"
#include "Controls.h"
#include "EnableMaxButton.h"
#include "Form2.h"
#include "Form3.h"
#include "TimerRow.h"
#include "Twips.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>

namespace {

const QString AppName = QStringLiteral("Tallywick");

int checkValue(const QCheckBox* box)
{
    return box->isChecked() ? 1 : 0;
}

} // namespace

Form1::Form1(const QString& programDir, QWidget* parent)
    : QWidget(parent), m_programDir(programDir), m_timersFile(programDir), m_notes(programDir),
      m_tray(this)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(AppName);
    setWindowIcon(AppIcons::application());
    setFixedSize(Twips::size(10020, 6660));
    Twips::useDesignFont(this);

    const auto addLabel = [this](const QString& name, int x, int y, const QString& caption) {
        Controls::label(this, name, Twips::point(x, y), caption);
    };

    addLabel(QStringLiteral("Label1"), 240, 120, QStringLiteral("Timer Title"));
    m_titleBox = new QLineEdit(this);
    m_titleBox->setObjectName(QStringLiteral("txtTimerTitle"));
    m_titleBox->setAccessibleName(QStringLiteral("Timer Title"));
    m_titleBox->setGeometry(Twips::rect(1080, 120, 2172, 288));
    m_addButton = Controls::button(this, QStringLiteral("Command4"),
                                   Twips::rect(3240, 120, 1092, 288), QStringLiteral("Add Timer"));
    connect(m_addButton, &QPushButton::clicked, this, &Form1::addTimerFromTitleBox);
    connect(m_titleBox, &QLineEdit::returnPressed, this, [this] {
        if (m_addButton->isEnabled())
            addTimerFromTitleBox();
    });

    addLabel(QStringLiteral("Label2"), 120, 720, QStringLiteral("Existing Timers"));
    addLine(QStringLiteral("Line1"), 960);
    addLabel(QStringLiteral("Label3"), 120, 960, QStringLiteral("Timer Title"));
    addLabel(QStringLiteral("Label6"), 1080, 960, QStringLiteral("Time Used : H:M:S"));
    addLabel(QStringLiteral("Label7"), 2640, 960, QStringLiteral("Enabled/Disabled"));
    addLabel(QStringLiteral("Label8"), 4200, 960, QStringLiteral("Date"));
    addLabel(QStringLiteral("Label10"), 5040, 960, QStringLiteral("Start Time"));
    addLabel(QStringLiteral("Label11"), 6120, 960, QStringLiteral("Stop Time"));
    addLine(QStringLiteral("Line2"), 1200);

    for (int i = 0; i < TimerBoard::SlotCount; ++i) {
        auto* row = new TimerRow(m_board, i, this);
        connect(row, &TimerRow::resetClicked, this, &Form1::resetRow);
        connect(row, &TimerRow::noteClicked, this, &Form1::openNote);
    }

    addLine(QStringLiteral("Line3"), 6120);
    m_autoReset = new QCheckBox(QStringLiteral("Auto Reset"), this);
    m_autoReset->setObjectName(QStringLiteral("Check1"));
    m_autoReset->setGeometry(Twips::rect(120, 6240, 1212, 252));
    m_askFirst = new QCheckBox(QStringLiteral("Ask To Reset Note"), this);
    m_askFirst->setObjectName(QStringLiteral("Check2"));
    m_askFirst->setGeometry(Twips::rect(1320, 6240, 1812, 252));
    // Each option excludes the other, also when start-up assigns the stored values.
    connect(m_autoReset, &QCheckBox::toggled, m_askFirst, &QWidget::setDisabled);
    connect(m_askFirst, &QCheckBox::toggled, m_autoReset, &QWidget::setDisabled);

    connect(Controls::button(this, QStringLiteral("Command10"), Twips::rect(4200, 6240, 975, 375),
                             QStringLiteral("Print Me")),
            &QPushButton::clicked, this, &Form1::printCommand);
    connect(Controls::button(this, QStringLiteral("Command3"), Twips::rect(5280, 6240, 1452, 372),
                             QStringLiteral("Save Timers As...")),
            &QPushButton::clicked, this, &Form1::saveAsCommand);
    connect(Controls::button(this, QStringLiteral("Command5"), Twips::rect(6840, 6240, 1092, 372),
                             QStringLiteral("Save Timers")),
            &QPushButton::clicked, this, &Form1::saveCommand);
    connect(Controls::button(this, QStringLiteral("Command6"), Twips::rect(8040, 6240, 852, 372),
                             QStringLiteral("Hide")),
            &QPushButton::clicked, this, &Form1::hideCommand);
    connect(Controls::button(this, QStringLiteral("Command1"), Twips::rect(9000, 6240, 972, 372),
                             QStringLiteral("Close")),
            &QPushButton::clicked, this, &Form1::closeCommand);

    connect(&m_board, &TimerBoard::countChanged, this,
            [this] { m_addButton->setEnabled(m_board.canAdd()); });
}

Form1::~Form1() = default;

// Takes y in twips. The line is 11880 twips long in a window 10020 wide, so it runs past the right
// edge; its height is one pixel, not converted from twips.
void Form1::addLine(const QString& name, int y)
{
    auto* line = new QFrame(this);
    line->setObjectName(name);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setGeometry(0, Twips::px(y), Twips::px(11880), 1);
}

void Form1::startUp()
{
    EnableMaxButton(this, false);
    m_tray.add();

    const bool completed = m_timersFile.load(m_board);
    if (completed) {
        const SettingsStore::Options options = m_settings.load();
        // Either value may be missing from the store. Without a stored autoReset, askFirst is not
        // applied either, and both boxes stay as built, unticked.
        if (options.autoReset) {
            m_autoReset->setChecked(*options.autoReset == 1);
            if (options.askFirst)
                m_askFirst->setChecked(*options.askFirst == 1);
        }
    }

    const QRect screen = this->screen()->availableGeometry();
    // On an area 1000 wide from x = 0, a window 600 wide goes to 499 - 299 = 200.
    move(screen.center() - rect().center());
    show();
}

// The box is cleared whatever addTimer() did, so both ways in first make sure there is room: a
// disabled button sends no clicks, and the Return handler checks the button.
void Form1::addTimerFromTitleBox()
{
    m_board.addTimer(m_titleBox->text());
    m_titleBox->clear();
}

// The timer is reset before any question about its note, so the answer affects the note alone.
// Auto Reset erases without asking, Ask To Reset Note erases only on Yes, and with neither ticked
// the note stays.
void Form1::resetRow(int slot)
{
    m_board.resetTimer(slot);
    if (m_autoReset->isChecked()) {
        m_notes.EraseNote(slot);
    } else if (m_askFirst->isChecked()) {
        if (QMessageBox::question(this, AppName, QStringLiteral("Reset Note Too?"),
                                  QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
            m_notes.EraseNote(slot);
    }
}

void Form1::openNote(int slot)
{
    // One notes window serves all slots: it is made at the first use, and again if it has been
    // destroyed, which sets the QPointer to null.
    if (!m_notesWindow)
        m_notesWindow = new Form2(m_notes, this);
    m_notesWindow->setSlotText(QString::number(slot));
    m_notesWindow->showCentred();
}

void Form1::hideCommand()
{
    // A failed save shows its message first, and the window is hidden all the same.
    saveCommand();
    m_tray.hideToTray(m_board.runningCount());
}

// The Save-As window copies the timers file as last saved: unsaved changes are not in
// the copy. One such window at a time.
void Form1::saveAsCommand()
{
    // The board's time is taken when the window is made; a further click while it exists only
    // brings it forward.
    if (!m_saveAsWindow)
        m_saveAsWindow = new Form3(m_timersFile, m_programDir, m_board.now());
    m_saveAsWindow->show();
    m_saveAsWindow->raise();
    m_saveAsWindow->activateWindow();
}

// Save Timers: the timers file, then the options. Hide and Close run it too.
bool Form1::saveTimers()
{
    const bool saved = m_timersFile.save(m_board);
    // The options are written even when the timers were not; the result speaks for the timers
    // alone.
    m_settings.save(checkValue(m_autoReset), checkValue(m_askFirst));
    return saved;
}

QString Form1::saveFailureText() const
{
    // Both values go into one arg() call, so a %2 within the path is not taken for the second
    // placeholder. Call this after a failed save, while errorString() still tells of it.
    return QStringLiteral("The timers could not be saved to %1.\n\n%2")
        .arg(m_timersFile.path(), m_timersFile.errorString());
}

void Form1::saveCommand()
{
    if (!saveTimers())
        QMessageBox::warning(this, AppName, saveFailureText());
}

void Form1::closeCommand()
{
    if (!saveTimers()) {
        // No is the default button, and any answer but Yes leaves the window open with its timers.
        const auto answer = QMessageBox::warning(
            this, AppName,
            saveFailureText() +
                QStringLiteral("\n\nClose anyway? The time counted since the last save "
                               "will be lost."),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return;
    }
    close();
}

void Form1::restoreWindow()
{
    showNormal();
    raise();
    activateWindow();
}

QString Form1::closeForSessionEnd()
{
    // The failure text is taken right after the save, before close() runs the unload.
    const QString failure = saveTimers() ? QString() : saveFailureText();
    close();
    return failure;
}

bool Form1::printWindow(QPrinter& printer)
{
    const QPixmap image = grab();
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QRect page = painter.viewport();
    QSize size = image.size();
    // An image of 600 by 400 on a page of 4800 by 6800 becomes 4800 by 3200: the width limits it,
    // and the rest of the page stays blank below. setWindow() then lets the drawing use image
    // pixels.
    size.scale(page.size(), Qt::KeepAspectRatio);
    painter.setViewport(page.x(), page.y(), size.width(), size.height());
    painter.setWindow(image.rect());
    painter.drawPixmap(0, 0, image);
    return painter.end();
}

void Form1::printCommand()
{
    if (QPrinterInfo::defaultPrinter().isNull()) {
        QMessageBox::information(this, AppName,
                                 QStringLiteral("There is no printer to print on. "
                                                "Install a printer and make it the default."));
        return;
    }
    QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
    if (!printWindow(printer))
        QMessageBox::warning(this, AppName, QStringLiteral("The window could not be printed."));
}

// The close is accepted without a question, so asking and saving the timers come earlier, in
// closeCommand() and closeForSessionEnd().
void Form1::closeEvent(QCloseEvent* event)
{
    unload();
    event->accept();
}

// Every step runs whatever the others did.
void Form1::unload()
{
    m_unloaded = true;
    m_tray.remove();
    // After closeCommand() or closeForSessionEnd() this writes the same options again; a close
    // that came another way stores them here.
    m_settings.save(checkValue(m_autoReset), checkValue(m_askFirst));
    if (m_notesWindow)
        m_notesWindow->close();
}
