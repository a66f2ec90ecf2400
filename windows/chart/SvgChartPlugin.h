// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include "windows/ChartRendererFactory.h"

#include <QObject>

// The chart module's one object, as ChartModule finds it.
class SvgChartPlugin : public QObject, public ChartRendererFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ChartRendererFactory_iid)
    Q_INTERFACES(ChartRendererFactory)

public:
    std::unique_ptr<ChartRenderer> create() const override;
};
