// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

class QByteArray;
class QPainter;
class QRectF;
class QSizeF;

// Draws one report chart, the SVG history/ReportChart writes. Made by the chart module
// (ChartRendererFactory), which alone links Qt SVG.
class ChartRenderer
{
public:
    virtual ~ChartRenderer() = default;

    virtual void load(const QByteArray& svg) = 0;
    // The chart's own size; empty while none is loaded.
    virtual QSizeF size() const = 0;
    virtual void render(QPainter& painter, const QRectF& area) = 0;
};
