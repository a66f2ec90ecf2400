// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "FileListFilter.h"

#include <QFileSystemModel>
#include <QLocale>

#include <algorithm>

// Keeps a flat list of persistent indexes to one directory's files, sorted by source row, and
// turns each change of the source model into the matching change of that list. A row here is a
// place in the list, so mapping to the source is a lookup and mapping back a binary search, which
// works only while the order holds. Setting a directory or a source reset builds the list anew;
// insertions, removals and sorts adjust it in place. Once the directory is gone its index is
// invalid, and the list stays empty until one of those two rebuilds it.
FileListFilter::FileListFilter(QFileSystemModel* source, QObject* parent)
    : QAbstractProxyModel(parent), m_source(source)
{
    setSourceModel(source);
    connect(source, &QAbstractItemModel::rowsInserted, this, &FileListFilter::sourceRowsInserted);
    connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            &FileListFilter::sourceRowsAboutToBeRemoved);
    connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this,
            &FileListFilter::sourceLayoutAboutToBeChanged);
    connect(source, &QAbstractItemModel::layoutChanged, this, &FileListFilter::sourceLayoutChanged);
    connect(source, &QAbstractItemModel::dataChanged, this, &FileListFilter::sourceDataChanged);
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this,
            &FileListFilter::beginResetModel);
    // A source reset invalidates its persistent indexes, so the directory is looked up again by
    // its path. This ends the reset begun on modelAboutToBeReset.
    connect(source, &QAbstractItemModel::modelReset, this, [this] {
        m_files.clear();
        m_directory = m_source->index(m_path);
        relist();
        endResetModel();
    });
}

void FileListFilter::setDirectory(const QString& path)
{
    beginResetModel();
    m_path = path;
    m_directory = m_source->index(path);
    m_files.clear();
    relist();
    endResetModel();
}

QString FileListFilter::directory() const
{
    return m_directory.isValid() ? m_source->filePath(m_directory) : QString();
}

// Takes only the rows the source has read so far; later ones arrive through sourceRowsInserted.
// Walking the rows upwards leaves m_files sorted. The caller clears the list first and wraps the
// call in a model reset.
void FileListFilter::relist()
{
    if (!m_directory.isValid())
        return;
    for (int row = 0; row < m_source->rowCount(m_directory); ++row) {
        const QModelIndex entry = m_source->index(row, 0, m_directory);
        if (isListedFile(entry))
            m_files.append(entry);
    }
}

bool FileListFilter::isListedFile(const QModelIndex& sourceIndex) const
{
    return sourceIndex.isValid() && sourceIndex.parent() == m_directory &&
           !m_source->isDir(sourceIndex);
}

// With files at source rows 2, 5 and 6, row 3 gives place 1 and row 7 gives 3, the size of the
// list, so a caller must check the result before reading there.
int FileListFilter::firstAtOrAfter(int sourceRow) const
{
    const auto found = std::lower_bound(
        m_files.cbegin(), m_files.cend(), sourceRow,
        [](const QPersistentModelIndex& file, int row) { return file.row() < row; });
    return int(found - m_files.cbegin());
}

QModelIndex FileListFilter::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || column != 0 || row < 0 || row >= m_files.size())
        return {};
    // The index carries no pointer or id: its row alone leads back to the file in mapToSource.
    return createIndex(row, 0);
}

QModelIndex FileListFilter::parent(const QModelIndex&) const
{
    return {};
}

int FileListFilter::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_files.size());
}

int FileListFilter::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1;
}

bool FileListFilter::hasChildren(const QModelIndex& parent) const
{
    return !parent.isValid() && !m_files.isEmpty();
}

// The view asks for more of its root; the source reads the directory.
bool FileListFilter::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_directory.isValid() && m_source->canFetchMore(m_directory);
}

void FileListFilter::fetchMore(const QModelIndex& parent)
{
    if (canFetchMore(parent))
        m_source->fetchMore(m_directory);
}

QModelIndex FileListFilter::mapToSource(const QModelIndex& proxyIndex) const
{
    if (!proxyIndex.isValid() || proxyIndex.model() != this || proxyIndex.row() >= m_files.size())
        return {};
    return m_files.at(proxyIndex.row());
}

QModelIndex FileListFilter::mapFromSource(const QModelIndex& sourceIndex) const
{
    if (!isListedFile(sourceIndex))
        return {};
    const int place = firstAtOrAfter(sourceIndex.row());
    // The search also stops at a later file when this one is not in the list: with files at rows 2
    // and 5, row 3 finds place 1, whose row 5 differs, so the answer is an invalid index.
    if (place >= m_files.size() || m_files.at(place).row() != sourceIndex.row())
        return {};
    return createIndex(place, 0);
}

QVariant FileListFilter::data(const QModelIndex& index, int role) const
{
    if (role != Qt::AccessibleDescriptionRole)
        return QAbstractProxyModel::data(index, role);
    const QModelIndex file = mapToSource(index);
    if (!file.isValid())
        return {};
    const QString modified = QLocale().toString(m_source->lastModified(file), QLocale::ShortFormat);
    //: A file's details for a screen reader: its size, its type and when it last changed.
    return tr("%1, %2, modified %3")
        .arg(QLocale().formattedDataSize(m_source->size(file)), m_source->type(file), modified);
}

// The files among the inserted rows are next to each other in the list too.
void FileListFilter::sourceRowsInserted(const QModelIndex& parent, int first, int last)
{
    if (!m_directory.isValid() || parent != m_directory)
        return;
    QList<QPersistentModelIndex> inserted;
    for (int row = first; row <= last; ++row) {
        const QModelIndex entry = m_source->index(row, 0, parent);
        if (isListedFile(entry))
            inserted.append(entry);
    }
    if (inserted.isEmpty())
        return;
    // The source has already moved its persistent indexes by now. With files at rows 2, 3 and 5,
    // inserting two files at 3 and 4 makes the old ones 2, 5 and 7; the first at or after 3 is
    // place 1, and the new files take places 1 and 2.
    const int place = firstAtOrAfter(first);
    beginInsertRows({}, place, place + int(inserted.size()) - 1);
    for (qsizetype i = 0; i < inserted.size(); ++i)
        m_files.insert(place + i, inserted.at(i));
    endInsertRows();
}

void FileListFilter::sourceRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last)
{
    if (!m_directory.isValid())
        return;
    if (parent == m_directory) {
        const int from = firstAtOrAfter(first);
        // Half-open range, found while the rows still exist. With files at rows 2, 3 and 5,
        // removing rows 3 to 4 gives from 1 and to 2, so one file goes; equal ends mean that only
        // subdirectories were removed.
        const int to = firstAtOrAfter(last + 1);
        if (from == to)
            return;
        beginRemoveRows({}, from, to - 1);
        m_files.remove(from, to - from);
        endRemoveRows();
        return;
    }
    // The listed directory itself goes, or a directory above it.
    for (QModelIndex above = m_directory; above.isValid(); above = above.parent()) {
        // Climbs from the directory to the root, looking for an ancestor, or the directory itself,
        // among the rows being removed. m_path is kept, so a later source reset can find the
        // directory again.
        if (above.parent() == parent && above.row() >= first && above.row() <= last) {
            beginResetModel();
            m_files.clear();
            m_directory = QPersistentModelIndex();
            endResetModel();
            return;
        }
    }
}

void FileListFilter::sourceLayoutAboutToBeChanged()
{
    // Emitted before the indexes are collected, so that those a view makes persistent in answer to
    // the signal are held too. The files are held as persistent source indexes, which the source
    // updates as it sorts.
    emit layoutAboutToBeChanged();
    m_heldIndexes = persistentIndexList();
    m_heldFiles.clear();
    for (const QModelIndex& held : std::as_const(m_heldIndexes))
        m_heldFiles.append(mapToSource(held));
}

// The source sorted its rows: the files keep their own order, and the views' indexes follow
// the files they were on.
void FileListFilter::sourceLayoutChanged()
{
    // The persistent indexes now report their new rows, so the list is out of order; it must be
    // sorted before mapFromSource searches it below.
    std::stable_sort(m_files.begin(), m_files.end(),
                     [](const QPersistentModelIndex& a, const QPersistentModelIndex& b) {
                         return a.row() < b.row();
                     });
    QModelIndexList moved;
    for (const QPersistentModelIndex& file : std::as_const(m_heldFiles))
        moved.append(mapFromSource(file));
    changePersistentIndexList(m_heldIndexes, moved);
    m_heldIndexes.clear();
    m_heldFiles.clear();
    emit layoutChanged();
}

void FileListFilter::sourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                       const QList<int>& roles)
{
    if (!m_directory.isValid() || topLeft.parent() != m_directory)
        return;
    // Narrows the source's range to the files inside it: with files at rows 2, 3 and 5, a change
    // of rows 3 to 5 is reported for rows 1 to 2 here, and a change of subdirectories alone is not
    // reported.
    const int from = firstAtOrAfter(topLeft.row());
    const int to = firstAtOrAfter(bottomRight.row() + 1);
    if (from < to)
        emit dataChanged(index(from, 0), index(to - 1, 0), roles);
}
