#include "MainWindow.h"

#include "AppIcons.h"
#include "Controls.h"
#include "EnableMaxButton.h"
#include "NotesWindow.h"
#include "SaveAsWindow.h"
#include "TimerRow.h"
#include "Twips.h"
#include "storage/ProgramNames.h"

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

MainWindow::MainWindow(const QString& dataDir, SettingsStore& settings, QWidget* parent)
    : QWidget(parent), m_dataDir(dataDir), m_timersFile(dataDir), m_notes(dataDir),
      m_settings(settings), m_tray(this)
{
    connect(&m_tray, &TrayIcon::restoreRequested, this, &MainWindow::restoreWindow);
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(ProgramNames::programName());
    setWindowIcon(AppIcons::application());
    setFixedSize(Twips::size(10020, 6660));
    Twips::useDesignFont(this);

    const auto addLabel = [this](const QString& name, int x, int y, const QString& caption) {
        Controls::label(this, name, Twips::point(x, y), caption);
    };

    addLabel(QStringLiteral("titleLabel"), 240, 120, QStringLiteral("Timer Title"));
    m_titleBox = new QLineEdit(this);
    m_titleBox->setObjectName(QStringLiteral("titleBox"));
    m_titleBox->setAccessibleName(QStringLiteral("Timer Title"));
    m_titleBox->setGeometry(Twips::rect(1080, 120, 2172, 288));
    m_addButton = Controls::button(this, QStringLiteral("addTimerButton"),
                                   Twips::rect(3240, 120, 1092, 288), QStringLiteral("Add Timer"));
    connect(m_addButton, &QPushButton::clicked, this, &MainWindow::addTimerFromTitleBox);
    connect(m_titleBox, &QLineEdit::returnPressed, this, [this] {
        if (m_addButton->isEnabled())
            addTimerFromTitleBox();
    });

    addLabel(QStringLiteral("existingTimersLabel"), 120, 720, QStringLiteral("Existing Timers"));
    addLine(QStringLiteral("headingsTopLine"), 960);
    addLabel(QStringLiteral("titleHeading"), 120, 960, QStringLiteral("Timer Title"));
    addLabel(QStringLiteral("timeUsedHeading"), 1080, 960, QStringLiteral("Time Used : H:M:S"));
    addLabel(QStringLiteral("statusHeading"), 2640, 960, QStringLiteral("Enabled/Disabled"));
    addLabel(QStringLiteral("dateHeading"), 4200, 960, QStringLiteral("Date"));
    addLabel(QStringLiteral("startTimeHeading"), 5040, 960, QStringLiteral("Start Time"));
    addLabel(QStringLiteral("stopTimeHeading"), 6120, 960, QStringLiteral("Stop Time"));
    addLine(QStringLiteral("headingsBottomLine"), 1200);

    for (int i = 0; i < TimerBoard::SlotCount; ++i) {
        auto* row = new TimerRow(m_board, i, this);
        connect(row, &TimerRow::resetClicked, this, &MainWindow::resetRow);
        connect(row, &TimerRow::noteClicked, this, &MainWindow::openNote);
    }

    addLine(QStringLiteral("optionsLine"), 6120);
    m_autoReset = new QCheckBox(QStringLiteral("Auto Reset"), this);
    m_autoReset->setObjectName(QStringLiteral("autoResetBox"));
    m_autoReset->setGeometry(Twips::rect(120, 6240, 1212, 252));
    m_askFirst = new QCheckBox(QStringLiteral("Ask To Reset Note"), this);
    m_askFirst->setObjectName(QStringLiteral("askToResetNoteBox"));
    m_askFirst->setGeometry(Twips::rect(1320, 6240, 1812, 252));
    // Each option excludes the other, also when start-up assigns the stored values.
    connect(m_autoReset, &QCheckBox::toggled, m_askFirst, &QWidget::setDisabled);
    connect(m_askFirst, &QCheckBox::toggled, m_autoReset, &QWidget::setDisabled);

    connect(Controls::button(this, QStringLiteral("printButton"), Twips::rect(4200, 6240, 975, 375),
                             QStringLiteral("Print Me")),
            &QPushButton::clicked, this, &MainWindow::printCommand);
    connect(Controls::button(this, QStringLiteral("saveAsButton"),
                             Twips::rect(5280, 6240, 1452, 372),
                             QStringLiteral("Save Timers As...")),
            &QPushButton::clicked, this, &MainWindow::saveAsCommand);
    connect(Controls::button(this, QStringLiteral("saveButton"), Twips::rect(6840, 6240, 1092, 372),
                             QStringLiteral("Save Timers")),
            &QPushButton::clicked, this, &MainWindow::saveCommand);
    connect(Controls::button(this, QStringLiteral("hideButton"), Twips::rect(8040, 6240, 852, 372),
                             QStringLiteral("Hide")),
            &QPushButton::clicked, this, &MainWindow::hideCommand);
    connect(Controls::button(this, QStringLiteral("closeButton"), Twips::rect(9000, 6240, 972, 372),
                             QStringLiteral("Close")),
            &QPushButton::clicked, this, &MainWindow::closeCommand);

    connect(&m_board, &TimerBoard::countChanged, this,
            [this] { m_addButton->setEnabled(m_board.canAdd()); });
}

MainWindow::~MainWindow() = default;

void MainWindow::addLine(const QString& name, int y)
{
    auto* line = new QFrame(this);
    line->setObjectName(name);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setGeometry(0, Twips::px(y), Twips::px(11880), 1);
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
