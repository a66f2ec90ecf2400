// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "NameColumnModel.h"

// Narrows a source model to its column 0, with one column at most, no valid index in other columns
// and source indexes folded onto column 0.
NameColumnModel::NameColumnModel(QAbstractItemModel* source, QObject* parent)
    : QIdentityProxyModel(parent)
{
    setSourceModel(source);
}

int NameColumnModel::columnCount(const QModelIndex& parent) const
{
    // A source without columns keeps its count of 0.
    return qMin(1, QIdentityProxyModel::columnCount(parent));
}

QModelIndex NameColumnModel::index(int row, int column, const QModelIndex& parent) const
{
    return column == 0 ? QIdentityProxyModel::index(row, column, parent) : QModelIndex();
}

QModelIndex NameColumnModel::mapFromSource(const QModelIndex& sourceIndex) const
{
    if (!sourceIndex.isValid())
        return {};
    return QIdentityProxyModel::mapFromSource(sourceIndex.siblingAtColumn(0));
}
