// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include <QIdentityProxyModel>

// A model's first column alone, for a tree that shows only names. Hiding the other columns
// in the view is not enough for screen readers: Qt's accessible tree counts every column of
// the model, hidden or not, and looks up cells that are not there.
class NameColumnModel : public QIdentityProxyModel
{
    Q_OBJECT

public:
    NameColumnModel(QAbstractItemModel* source, QObject* parent);

    int columnCount(const QModelIndex& parent = {}) const override;
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    // A change in another column of the source is a change of the row's name cell.
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
};
