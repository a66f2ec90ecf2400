// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include "ChartRenderer.h"

#include <QWidget>

#include <memory>

// The report's chart in a window: the SVG the command line writes, drawn to fit the
// widget, so that both show one chart from one piece of code.
class ReportChartView : public QWidget
{
    Q_OBJECT

public:
    explicit ReportChartView(std::unique_ptr<ChartRenderer> renderer, QWidget* parent = nullptr);
    ~ReportChartView() override;

    void setChart(const QString& svg);
    // The chart at its own proportions, as large as fits in area.
    void render(QPainter& painter, const QRectF& area);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<ChartRenderer> m_renderer;
};
