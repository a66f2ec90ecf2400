#pragma once

#include <QSortFilterProxyModel>

class QFileSystemModel;

// The files of a file system model, without its directories. Filtering here instead of
// in the model keeps the directories leading to the listed one in the model: a model set
// to files only drops them when the disk above changes, and the list with them.
class FileListFilter : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    FileListFilter(QFileSystemModel* source, QObject* parent);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QFileSystemModel* m_source;
};
