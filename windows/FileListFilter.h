// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include <QAbstractProxyModel>
#include <QList>
#include <QPersistentModelIndex>

class QFileSystemModel;

// The files of one directory of a file system model, as a flat list of one column: the
// directory's subdirectories are left out, and the rows above it too. Views and screen readers
// see one row per file: an item view's accessible children are the rows times the columns of
// its model's top level, whatever its root index, so a tree model under a list showed the
// four columns of the disk's root instead of the files. The model itself keeps every
// directory: a model set to files only drops the directories leading to the listed one when
// the disk above changes, and the list with them.
class FileListFilter : public QAbstractProxyModel
{
    Q_OBJECT

public:
    FileListFilter(QFileSystemModel* source, QObject* parent);

    // Lists the files of this directory of the source model.
    void setDirectory(const QString& path);
    // The directory listed, as the source model has it now; empty once it has gone.
    QString directory() const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    // A file's size, type and date as its description (Qt::AccessibleDescriptionRole), as a
    // screen reader reads the details a list of names does not show.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    bool isListedFile(const QModelIndex& sourceIndex) const;
    // The place in m_files of the first file at or after this source row.
    int firstAtOrAfter(int sourceRow) const;
    void relist();
    void sourceRowsInserted(const QModelIndex& parent, int first, int last);
    void sourceRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last);
    void sourceLayoutAboutToBeChanged();
    void sourceLayoutChanged();
    void sourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                           const QList<int>& roles);

    QFileSystemModel* m_source;
    QString m_path;
    QPersistentModelIndex m_directory;
    // The listed files in the source's order.
    QList<QPersistentModelIndex> m_files;
    // Across a change of the source's layout: the views' indexes and the files they were.
    QModelIndexList m_heldIndexes;
    QList<QPersistentModelIndex> m_heldFiles;
};
