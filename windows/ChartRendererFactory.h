// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include "ChartRenderer.h"

#include <QtPlugin>

#include <memory>

// What the chart module (windows/chart) gives the windows: a renderer for each chart view.
// The module is a Qt plugin, loaded with the first Report window so that a start of the
// board loads no Qt SVG; ChartModule finds it.
class ChartRendererFactory
{
public:
    virtual ~ChartRendererFactory() = default;

    virtual std::unique_ptr<ChartRenderer> create() const = 0;
};

#define ChartRendererFactory_iid "org.tallywick.Tallywick.ChartRendererFactory/1.0"
Q_DECLARE_INTERFACE(ChartRendererFactory, ChartRendererFactory_iid)
