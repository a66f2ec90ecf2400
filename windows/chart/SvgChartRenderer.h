// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include "windows/ChartRenderer.h"

#include <QSvgRenderer>

// The chart drawn by Qt SVG, on the screen and on a printer's page alike.
class SvgChartRenderer : public ChartRenderer
{
public:
    void load(const QByteArray& svg) override;
    QSizeF size() const override;
    void render(QPainter& painter, const QRectF& area) override;

private:
    QSvgRenderer m_renderer;
};
