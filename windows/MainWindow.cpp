#include "MainWindow.h"

#include "AppIcons.h"
#include "Controls.h"
#include "EnableMaxButton.h"
#include "Layout.h"
#include "NotesWindow.h"
#include "SaveAsWindow.h"
#include "TimerRow.h"
#include "storage/ProgramNames.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>

namespace {

// A control of the layout with the caption it shows.
struct Caption
{
    const Layout::Control& control;
    const char* text;
};

} // namespace

MainWindow::MainWindow(const QString& dataDir, SettingsStore& settings, QWidget* parent)
    : QWidget(parent), m_dataDir(dataDir), m_timersFile(dataDir), m_notes(dataDir),
      m_settings(settings), m_tray(this)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(ProgramNames::programName());
    setWindowIcon(AppIcons::application());
    setFixedSize(Layout::Main::window.pixels().size());
    Controls::useDesignFont(this);
    Controls::setWindowRole(this, QAccessible::Window);

    // Created in tab order, top to bottom.
    addTitleBar();
    addHeadings();
    for (int i = 0; i < TimerBoard::SlotCount; ++i) {
        auto* row = new TimerRow(m_board, i, this);
        connect(row, &TimerRow::resetClicked, this, &MainWindow::resetRow);
        connect(row, &TimerRow::noteClicked, this, &MainWindow::openNote);
    }
    addOptions();
    addCommandBar();

    connect(&m_board, &TimerBoard::countChanged, this,
            [this] { m_addButton->setEnabled(m_board.canAdd()); });
    connect(&m_tray, &TrayIcon::restoreRequested, this, &MainWindow::restoreWindow);
}

MainWindow::~MainWindow() = default;

void MainWindow::addTitleBar()
{
    Controls::label(this, Layout::Main::titleLabel, QStringLiteral("Timer Title"));
    m_titleBox = Controls::create<QLineEdit>(this, Layout::Main::titleBox);
    m_titleBox->setAccessibleName(QStringLiteral("Timer Title"));
    m_addButton = Controls::button(this, Layout::Main::addTimerButton, QStringLiteral("Add Timer"));
    connect(m_addButton, &QPushButton::clicked, this, &MainWindow::addTimerFromTitleBox);
    connect(m_titleBox, &QLineEdit::returnPressed, this, [this] {
        if (m_addButton->isEnabled())
            addTimerFromTitleBox();
    });
}

void MainWindow::addHeadings()
{
    static const Caption headings[] = {
        {Layout::Main::existingTimersLabel, "Existing Timers"},
        {Layout::Main::titleHeading, "Timer Title"},
        {Layout::Main::timeUsedHeading, "Time Used : H:M:S"},
        {Layout::Main::statusHeading, "Enabled/Disabled"},
        {Layout::Main::dateHeading, "Date"},
        {Layout::Main::startTimeHeading, "Start Time"},
        {Layout::Main::stopTimeHeading, "Stop Time"},
    };
    addLine(Layout::Main::headingsTopLine);
    for (const Caption& heading : headings)
        Controls::label(this, heading.control, QLatin1String(heading.text));
    addLine(Layout::Main::headingsBottomLine);
}

void MainWindow::addOptions()
{
    addLine(Layout::Main::optionsLine);
    m_autoReset = Controls::create<QCheckBox>(this, Layout::Main::autoResetBox);
    m_autoReset->setText(QStringLiteral("Auto Reset"));
    m_askFirst = Controls::create<QCheckBox>(this, Layout::Main::askToResetNoteBox);
    m_askFirst->setText(QStringLiteral("Ask To Reset Note"));
    // Each option excludes the other, also when start-up assigns the stored values.
    connect(m_autoReset, &QCheckBox::toggled, m_askFirst, &QWidget::setDisabled);
    connect(m_askFirst, &QCheckBox::toggled, m_autoReset, &QWidget::setDisabled);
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
        {{Layout::Main::printButton, "Print Me"}, &MainWindow::printCommand, Qt::CTRL | Qt::Key_P},
        {{Layout::Main::saveAsButton, "Save Timers As..."},
         &MainWindow::saveAsCommand,
         Qt::CTRL | Qt::SHIFT | Qt::Key_S},
        {{Layout::Main::saveButton, "Save Timers"}, &MainWindow::saveCommand, Qt::CTRL | Qt::Key_S},
        {{Layout::Main::hideButton, "Hide"}, &MainWindow::hideCommand, Qt::CTRL | Qt::Key_H},
        {{Layout::Main::closeButton, "Close"}, &MainWindow::closeCommand, Qt::CTRL | Qt::Key_Q},
    };
    for (const Command& command : commands) {
        QPushButton* button =
            Controls::button(this, command.caption.control, QLatin1String(command.caption.text));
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
    EnableMaxButton(this, false);
    m_tray.showAtStartUp();

    const bool completed = m_timersFile.load(m_board);
    if (completed) {
        const SettingsStore::Options options = m_settings.load();
        if (options.autoReset) {
            m_autoReset->setChecked(*options.autoReset);
            if (options.askFirst)
                m_askFirst->setChecked(*options.askFirst);
        }
    }

    const QRect screen = this->screen()->availableGeometry();
    move(screen.center() - rect().center());
    show();
}

void MainWindow::addTimerFromTitleBox()
{
    m_board.addTimer(m_titleBox->text());
    m_titleBox->clear();
}

void MainWindow::resetRow(int slot)
{
    m_board.resetTimer(slot);
    if (m_autoReset->isChecked()) {
        m_notes.EraseNote(slot);
    } else if (m_askFirst->isChecked()) {
        if (QMessageBox::question(this, ProgramNames::programName(),
                                  QStringLiteral("Reset Note Too?"),
                                  QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
            m_notes.EraseNote(slot);
    }
}

void MainWindow::openNote(int slot)
{
    if (!m_notesWindow)
        m_notesWindow = new NotesWindow(m_notes, this);
    m_notesWindow->setSlot(slot);
    m_notesWindow->showCentred();
}

void MainWindow::hideCommand()
{
    saveCommand();
    hideToTray();
}

void MainWindow::hideToTray()
{
    m_tray.showRunningCount(m_board.runningCount());
    if (QSystemTrayIcon::isSystemTrayAvailable())
        hide();
    else
        showMinimized();
}

void MainWindow::restoreWindow()
{
    showNormal();
    raise();
    activateWindow();
}

// The Save-As window copies the timers file as last saved: unsaved changes are not in
// the copy. One such window at a time.
void MainWindow::saveAsCommand()
{
    if (!m_saveAsWindow)
        m_saveAsWindow = new SaveAsWindow(m_timersFile, m_dataDir, m_board.now());
    m_saveAsWindow->show();
    m_saveAsWindow->raise();
    m_saveAsWindow->activateWindow();
}

// Save Timers: the timers file, then the options. Hide and Close run it too.
bool MainWindow::saveTimers()
{
    const bool saved = m_timersFile.save(m_board);
    m_settings.save(m_autoReset->isChecked(), m_askFirst->isChecked());
    return saved;
}

QString MainWindow::saveFailureText() const
{
    return QStringLiteral("The timers could not be saved to %1.\n\n%2")
        .arg(m_timersFile.path(), m_timersFile.errorString());
}

void MainWindow::saveCommand()
{
    if (!saveTimers())
        QMessageBox::warning(this, ProgramNames::programName(), saveFailureText());
}

QString MainWindow::closeForSessionEnd()
{
    const QString failure = saveTimers() ? QString() : saveFailureText();
    close();
    return failure;
}

void MainWindow::closeCommand()
{
    if (!saveTimers()) {
        const auto answer = QMessageBox::warning(
            this, ProgramNames::programName(),
            saveFailureText() +
                QStringLiteral("\n\nClose anyway? The time counted since the last save "
                               "will be lost."),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return;
    }
    close();
}

bool MainWindow::printWindow(QPrinter& printer)
{
    const QPixmap image = grab();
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
    if (QPrinterInfo::defaultPrinter().isNull()) {
        QMessageBox::information(this, ProgramNames::programName(),
                                 QStringLiteral("There is no printer to print on. "
                                                "Install a printer and make it the default."));
        return;
    }
    QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
    if (!printWindow(printer))
        QMessageBox::warning(this, ProgramNames::programName(),
                             QStringLiteral("The window could not be printed."));
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    unload();
    event->accept();
}

// Every step runs whatever the others did.
void MainWindow::unload()
{
    m_unloaded = true;
    m_tray.remove();
    m_settings.save(m_autoReset->isChecked(), m_askFirst->isChecked());
    if (m_notesWindow)
        m_notesWindow->close();
}
