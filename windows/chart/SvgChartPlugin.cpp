// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "SvgChartPlugin.h"

#include "SvgChartRenderer.h"

std::unique_ptr<ChartRenderer> SvgChartPlugin::create() const
{
    return std::make_unique<SvgChartRenderer>();
}
