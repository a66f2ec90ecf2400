// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include <QSvgRenderer>
#include <QWidget>

// The report's chart in a window: the SVG the command line writes, drawn to fit the
// widget, so that both show one chart from one piece of code.
class ReportChartView : public QWidget
{
    Q_OBJECT

public:
    explicit ReportChartView(QWidget* parent = nullptr);

    void setChart(const QString& svg);
    // The chart at its own proportions, as large as fits in area.
    void render(QPainter& painter, const QRectF& area);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSvgRenderer m_renderer;
};
