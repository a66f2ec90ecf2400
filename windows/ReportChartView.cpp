// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "ReportChartView.h"

#include <QPainter>

ReportChartView::ReportChartView(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ReportChartView::setChart(const QString& svg)
{
    m_renderer.load(svg.toUtf8());
    update();
}

void ReportChartView::render(QPainter& painter, const QRectF& area)
{
    QSizeF size = m_renderer.defaultSize();
    if (size.isEmpty())
        return;
    size.scale(area.size(), Qt::KeepAspectRatio);
    // Centred across, at the top.
    const QPointF at(area.x() + (area.width() - size.width()) / 2, area.y());
    m_renderer.render(&painter, QRectF(at, size));
}

QSize ReportChartView::sizeHint() const
{
    return m_renderer.defaultSize().isEmpty() ? QSize(640, 400) : m_renderer.defaultSize();
}

void ReportChartView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    render(painter, rect());
}
