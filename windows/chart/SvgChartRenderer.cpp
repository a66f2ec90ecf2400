// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "SvgChartRenderer.h"

// Keeps one parsed SVG: load() comes first, size() and render() then read it.
void SvgChartRenderer::load(const QByteArray& svg)
{
    m_renderer.load(svg);
}

QSizeF SvgChartRenderer::size() const
{
    return m_renderer.defaultSize();
}

void SvgChartRenderer::render(QPainter& painter, const QRectF& area)
{
    // Stretches the drawing to fill area, whose proportions should therefore match size().
    m_renderer.render(&painter, area);
}
