// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "SaveAsWindow.h"

#include "AppIcons.h"
#include "Controls.h"
#include "FileListFilter.h"
#include "FocusRing.h"
#include "NameColumnModel.h"
#include "board/LocaleTexts.h"
#include "storage/ProgramNames.h"
#include "storage/TimersFile.h"

#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStorageInfo>
#include <QTimer>
#include <QTreeView>

namespace {

bool isValidFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(u'/') && !name.contains(QChar(u'\0'));
}

} // namespace

SaveAsWindow::SaveAsWindow(const TimersFile& timersFile, const QString& programDir,
                           const QDateTime& now)
    : SaveAsWindow(timersFile, SaveAsFolder::programFolder(programDir), now)
{
}

SaveAsWindow::SaveAsWindow(const TimersFile& timersFile, const SaveAsFolder& folder,
                           const QDateTime& now)
    : QWidget(nullptr,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_timersFile(timersFile), m_prefix(longDatePrefix(now)), m_folder(folder)
{
    setObjectName(QStringLiteral("saveAsWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Save As"));
    setWindowIcon(AppIcons::stopped());
    setFixedSize(Layout::SaveAs::window.pixels().size());
    Controls::useDesignFont(this);
    Controls::setWindowRole(this, QAccessible::Dialog);
    new FocusRing(this);

    createControls();
    createModels();
    connectControls();

    // Each step on its own: a directory that cannot be shown leaves the proposed name.
    m_name->setText(m_prefix + u'_' + ProgramNames::timersFileName());
    const QString start = m_folder.start();
    const QString drive = QStorageInfo(start).rootPath();
    m_drives->setCurrentIndex(m_drives->findText(drive));
    setDrive(drive);
    setDirectory(start);

    move(screen()->availableGeometry().center() - rect().center());
}

void SaveAsWindow::createControls()
{
    const auto named = [](auto* control, const char* accessibleName) {
        control->setAccessibleName(tr(accessibleName));
        return control;
    };
    // The drive box and the folder tree are named by what they are and what is chosen in
    // them ("Drive: /"), as they change (showChoices).
    m_drives = Controls::create<QComboBox>(this, Layout::SaveAs::driveBox);
    Controls::nameComboBoxByItsName(m_drives);
    m_dirs = Controls::create<QTreeView>(this, Layout::SaveAs::directoryTree);
    m_files =
        named(Controls::create<QListView>(this, Layout::SaveAs::fileList), QT_TR_NOOP("Files"));
    Controls::label(this, Layout::SaveAs::fileNameLabel, tr("File Name"));
    m_name = named(Controls::create<QLineEdit>(this, Layout::SaveAs::fileNameBox),
                   QT_TR_NOOP("File Name"));
    m_saveButton = Controls::button(this, Layout::SaveAs::saveButton, tr("Save"));
    m_closeButton = Controls::button(this, Layout::SaveAs::closeButton, tr("Close"));

    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (volume.isValid() && volume.isReady())
            m_drives->addItem(volume.rootPath());
    }
    m_dirs->setHeaderHidden(true);
    m_dirs->setIndentation(8);
    // The names fit the tree's place, shortened in the middle where they must be, and no
    // scroll bar takes its last row.
    m_dirs->setTextElideMode(Qt::ElideMiddle);
    m_dirs->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A hidden header stretches nothing: the name column follows the viewport itself.
    m_dirs->viewport()->installEventFilter(this);
    m_files->installEventFilter(this);
}

// Escape closes the window from any control that has no use for it itself: an open drive
// list takes it first and only closes, as a shortcut would not let it.
void SaveAsWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
        close();
    else
        QWidget::keyPressEvent(event);
}

bool SaveAsWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_dirs->viewport() && event->type() == QEvent::Resize)
        m_dirs->setColumnWidth(0, m_dirs->viewport()->width());
    // Once the list has taken the focus and made its first file current.
    if (watched == m_files && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, this, &SaveAsWindow::sayCurrentFile);
    return QWidget::eventFilter(watched, event);
}

// A list reached by Tab is heard as "Files, list with 2 items": its current file, which the
// arrows move from, is told to a screen reader as the item with the focus.
void SaveAsWindow::sayCurrentFile()
{
    const QModelIndex current = m_files->currentIndex();
    if (!m_files->hasFocus() || !current.isValid())
        return;
    QAccessibleEvent focus(m_files, QAccessible::Focus);
    focus.setChild(current.row() * m_files->model()->columnCount() + current.column());
    QAccessible::updateAccessibility(&focus);
}

// The tree shows directories only, the list the files of the chosen one.
void SaveAsWindow::createModels()
{
    m_dirModel = new QFileSystemModel(this);
    m_dirModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    m_dirNames = new NameColumnModel(m_dirModel, this);
    m_dirs->setModel(m_dirNames);

    m_fileModel = new QFileSystemModel(this);
    m_fileModel->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
    m_fileFilter = new FileListFilter(m_fileModel, this);
    m_files->setModel(m_fileFilter);
    m_files->setModelColumn(0);
}

void SaveAsWindow::connectControls()
{
    // The model reads directories in the background and sorts them just after: show the
    // chosen directory once each of its parents is read and sorted.
    connect(m_dirModel, &QFileSystemModel::directoryLoaded, this, [this](const QString& loaded) {
        const QString parent = loaded.endsWith(u'/') ? loaded : loaded + u'/';
        if (m_directory == loaded || m_directory.startsWith(parent))
            QTimer::singleShot(0, this, &SaveAsWindow::revealDirectory);
    });
    // Directories read later insert rows above the chosen one and sort them: it is kept in
    // view until the user is in the tree.
    m_keepInView = new QTimer(this);
    m_keepInView->setSingleShot(true);
    m_keepInView->setInterval(0);
    connect(m_keepInView, &QTimer::timeout, this, [this] {
        m_dirs->scrollTo(m_dirs->currentIndex(), QAbstractItemView::PositionAtCenter);
    });
    const auto keepInView = [this] {
        if (!m_dirs->hasFocus())
            m_keepInView->start();
    };
    connect(m_dirNames, &QAbstractItemModel::rowsInserted, this, keepInView);
    connect(m_dirNames, &QAbstractItemModel::layoutChanged, this, keepInView);
    connect(m_drives, &QComboBox::textActivated, this, &SaveAsWindow::setDrive);
    // The chosen directory follows the tree's current entry, by mouse or by keys.
    connect(m_dirs->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) {
                if (index.isValid())
                    setDirectory(m_dirModel->filePath(m_dirNames->mapToSource(index)));
            });
    connect(m_files, &QListView::clicked, this, &SaveAsWindow::fileClicked);
    // A file chosen with the keys (arrows, Home, a typed letter) fills File Name as a
    // click does. Tabbing into the list makes its first file current without selecting
    // it, and that chooses nothing; Space then selects it without moving.
    const auto chooseCurrent = [this] {
        const QModelIndex current = m_files->currentIndex();
        if (m_files->hasFocus() && m_files->selectionModel()->isSelected(current))
            fileClicked(current);
    };
    connect(m_files->selectionModel(), &QItemSelectionModel::currentChanged, this, chooseCurrent);
    connect(m_files->selectionModel(), &QItemSelectionModel::selectionChanged, this, chooseCurrent);
    connect(m_saveButton, &QPushButton::clicked, this, &SaveAsWindow::save);
    // Return in File Name saves, as in every file dialog.
    connect(m_name, &QLineEdit::returnPressed, this, &SaveAsWindow::save);
    connect(m_closeButton, &QPushButton::clicked, this, &QWidget::close);
}

QString SaveAsWindow::directory() const
{
    return m_directory;
}

// Back on a drive, the folder is the one last chosen there: stepping through the drive box
// with the arrow keys and back loses nothing.
void SaveAsWindow::setDrive(const QString& root)
{
    if (!m_directory.isEmpty()) {
        const QString current = QStorageInfo(m_directory).rootPath();
        if (current == root)
            return;
        m_lastFolders.insert(current, m_directory);
    }
    m_dirModel->setRootPath(root);
    m_dirs->setRootIndex(m_dirNames->mapFromSource(m_dirModel->index(root)));
    setDirectory(m_lastFolders.value(root, root));
}

void SaveAsWindow::setDirectory(const QString& path)
{
    m_directory = QDir(path).absolutePath();
    revealDirectory();
    m_fileModel->setRootPath(m_directory);
    m_fileFilter->setDirectory(m_directory);
    showChoices();
}

void SaveAsWindow::showChoices()
{
    const auto name = [](QWidget* control, const QString& text) {
        if (control->accessibleName() != text)
            control->setAccessibleName(text);
    };
    //: The drive box for a screen reader, with the drive chosen: "Drive: /".
    name(m_drives, tr("Drive: %1").arg(m_drives->currentText()));
    //: The folder tree for a screen reader, with the folder chosen: "Folder: /home/ann".
    name(m_dirs, tr("Folder: %1").arg(QDir::toNativeSeparators(m_directory)));
}

void SaveAsWindow::revealDirectory()
{
    const QModelIndex index = m_dirNames->mapFromSource(m_dirModel->index(m_directory));
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
        m_dirs->expand(parent);
    // Chosen in the tree once it is one of its rows: Qt tells a screen reader of a selected
    // entry that is no row yet (not read yet, or the drive itself, the tree's root) as the
    // tree's hidden header, and Orca goes there ("Name table column header").
    if (index == m_dirs->rootIndex() || !m_dirs->visualRect(index).isValid())
        return;
    m_dirs->setCurrentIndex(index);
    m_dirs->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void SaveAsWindow::fileClicked(const QModelIndex& index)
{
    m_name->setText(m_prefix + u'_' + index.data(QFileSystemModel::FileNameRole).toString());
}

void SaveAsWindow::save()
{
    const QString name = m_name->text();
    const QString path = QDir(m_directory).filePath(name);
    const bool copied = isValidFileName(name) && m_timersFile.copyTo(path);
    if (!copied) {
        Controls::openMessage(this, QMessageBox::Warning, tr("There was An error Writing File."));
        return;
    }
    m_folder.remember(m_directory);
    //: Under "File Saved": where the copy went.
    const QString where = tr("Saved as %1").arg(QDir::toNativeSeparators(path));
    QMessageBox* saved =
        Controls::openMessage(this, QMessageBox::Information, tr("File Saved"), where);
    // The window closes once the person has seen where the copy went.
    connect(saved, &QDialog::finished, this, &QWidget::close);
}
