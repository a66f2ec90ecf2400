#include "FileListFilter.h"

#include <QFileSystemModel>

FileListFilter::FileListFilter(QFileSystemModel* source, QObject* parent)
    : QSortFilterProxyModel(parent), m_source(source)
{
    setSourceModel(source);
    connect(source, &QFileSystemModel::rootPathChanged, this, &FileListFilter::invalidateFilter);
}

bool FileListFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    // Only the listed directory's own entries are filtered; the rows above it stay so
    // the way down to it remains.
    const QModelIndex index = m_source->index(sourceRow, 0, sourceParent);
    return sourceParent != m_source->index(m_source->rootPath()) || !m_source->isDir(index);
}
