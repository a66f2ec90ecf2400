// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include "SaveAsFolder.h"
#include "storage/TimersFile.h"

#include <QDateTime>
#include <QHash>
#include <QWidget>

class FileListFilter;
class NameColumnModel;
class QComboBox;
class QFileSystemModel;
class QLineEdit;
class QListView;
class QPushButton;
class QTimer;
class QTreeView;

// The Save-As window: copies the timers file, as last saved, under a dated name into a
// directory the user picks. It has no owner and may stay open after the main window has
// gone, so it keeps its own copy of everything it needs.
class SaveAsWindow : public QWidget
{
    Q_OBJECT

public:
    // Opens in programDir, as a portable copy does.
    SaveAsWindow(const TimersFile& timersFile, const QString& programDir, const QDateTime& now);
    SaveAsWindow(const TimersFile& timersFile, const SaveAsFolder& folder, const QDateTime& now);

    QString directory() const;
    void setDirectory(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void createControls();
    void createModels();
    void connectControls();
    void setDrive(const QString& root);
    void revealDirectory();
    void showChoices();
    void sayCurrentFile();
    void fileClicked(const QModelIndex& index);
    void save();

    const TimersFile m_timersFile;
    const QString m_prefix;
    SaveAsFolder m_folder;
    QString m_directory;
    QComboBox* m_drives;
    QTreeView* m_dirs;
    QListView* m_files;
    QLineEdit* m_name;
    QPushButton* m_saveButton;
    QPushButton* m_closeButton;
    QFileSystemModel* m_dirModel;
    NameColumnModel* m_dirNames;
    QFileSystemModel* m_fileModel;
    FileListFilter* m_fileFilter;
    QTimer* m_keepInView;
    // The folder last chosen on each drive but the current one, by the drive's root.
    QHash<QString, QString> m_lastFolders;
};
