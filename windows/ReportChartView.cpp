// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "ReportChartView.h"

#include <QPainter>

// Hands SVG text to a ChartRenderer and draws it through render(), which paintEvent() calls with
// the widget's own area.
ReportChartView::ReportChartView(std::unique_ptr<ChartRenderer> renderer, QWidget* parent)
    : QWidget(parent), m_renderer(std::move(renderer))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

ReportChartView::~ReportChartView() = default;

void ReportChartView::setChart(const QString& svg)
{
    m_renderer->load(svg.toUtf8());
    update();
}

void ReportChartView::render(QPainter& painter, const QRectF& area)
{
    QSizeF size = m_renderer->size();
    // Without a size there are no proportions to keep, so nothing is drawn.
    if (size.isEmpty())
        return;
    // A 640 by 400 chart in a 1000 by 500 area becomes 800 by 500, with 100 free on either side.
    size.scale(area.size(), Qt::KeepAspectRatio);
    // Centred across, at the top.
    const QPointF at(area.x() + (area.width() - size.width()) / 2, area.y());
    m_renderer->render(painter, QRectF(at, size));
}

QSize ReportChartView::sizeHint() const
{
    const QSize size = m_renderer->size().toSize();
    return size.isEmpty() ? QSize(640, 400) : size;
}

void ReportChartView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    render(painter, rect());
}
