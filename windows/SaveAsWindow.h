#pragma once

#include "storage/TimersFile.h"

#include <QDateTime>
#include <QWidget>

class FileListFilter;
class NameColumnModel;
class QComboBox;
class QFileSystemModel;
class QLineEdit;
class QListView;
class QPushButton;
class QTreeView;

// The Save-As window: copies the timers file, as last saved, under a dated name into a
// directory the user picks. It has no owner and may stay open after the main window has
// gone, so it keeps its own copy of everything it needs.
class SaveAsWindow : public QWidget
{
    Q_OBJECT

public:
    SaveAsWindow(const TimersFile& timersFile, const QString& programDir, const QDateTime& now);

    QString directory() const;
    void setDirectory(const QString& path);

private:
    void createControls();
    void createModels();
    void connectControls();
    void setDrive(const QString& root);
    void revealDirectory();
    void showChoices();
    void fileClicked(const QModelIndex& index);
    void save();

    const TimersFile m_timersFile;
    const QString m_prefix;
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
};
